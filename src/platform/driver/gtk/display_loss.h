// A display that goes away under the running program (the X server ended or dropped the
// connection, the Wayland compositor gone) ends the process at once with one line on stderr
// naming the display and kDisplayLostResult: neither 0 (the display was refused) nor 1 (the
// window was closed), so that whoever started the program can tell a failure from a close.
#pragma once

#include <gdk/gdk.h>

namespace platform::driver::gtk {

inline constexpr int kDisplayLostResult = 3;

// Once, right after the display was opened.
void EndOnDisplayLoss(GdkDisplay* display);

}  // namespace platform::driver::gtk
