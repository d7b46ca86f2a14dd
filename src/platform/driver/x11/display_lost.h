// A display that goes away under the running program (the X server ended or dropped the
// connection, the Wayland compositor gone) ends the process at once with one line on stderr
// naming the display and kDisplayLostResult: neither 0 (the display was refused) nor 1 (the
// window was closed), so that whoever started the program can tell a failure from a close.
// Shared by the GTK display and the display hack.
#pragma once

#include <X11/Xlib.h>

namespace platform::driver::x11 {

inline constexpr int kDisplayLostResult = 3;

// The name the line gives; once, right after the display was opened.
void NameLostDisplay(const char* name);
// The line and the end; allocates nothing, so that it may run from any handler.
[[noreturn]] void EndDisplayLost();
// Xlib's handler for a broken connection ends the process so (it must never return); the line
// names the display as Xlib does.
void EndOnConnectionLoss(Display* display);

}  // namespace platform::driver::x11
