// A display that goes away under the running program (the X server ended or dropped the
// connection, the Wayland compositor gone) ends the process at once with one line on stderr
// naming the display and kDisplayLostResult: neither 0 (the display was refused) nor 1 (the
// window was closed), so that whoever started the program can tell a failure from a close.
// Every driver on a display that can go away ends so, whatever its protocol.
#pragma once

namespace platform::driver {

inline constexpr int kDisplayLostResult = 3;

// The name the line gives; once, right after the display was opened.
void NameLostDisplay(const char* name);
// The line and the end; allocates nothing, so that it may run from any handler, and on any
// thread: a second caller meanwhile waits for the end, the line is said once.
[[noreturn]] void EndDisplayLost();

}  // namespace platform::driver
