// Waking the main loop from another thread, for the systems' handlers of a request to end
// (window/posix/, window/win32/), which see no platform type.
#pragma once

namespace platform::window {

// Any thread but a signal handler's: makes the main loop take its next turn.
void WakeMainLoop();

}  // namespace platform::window
