// Ending on a lost display (driver/display_lost.h) for a driver over Xlib.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "driver/connection_watch.h"

namespace platform::driver {

// Xlib's handler for a broken connection ends the process so (it must never return); the line
// names the display as Xlib does. The watch does it where the main thread never reaches Xlib
// again; it is to be kept while the connection is open. Once, right after the display was opened.
// SIGPIPE is ignored from then on, so that a write to a server that went fails into the handler.
[[nodiscard]] std::unique_ptr<ConnectionWatch> EndOnXlibConnectionLoss(Display* display);

// Before XOpenDisplay(name) (null: DISPLAY's), by the driver or by a toolkit: a connection lost
// while the display is being set up (XOpenDisplay's own requests, a toolkit's until it sets a
// handler of its own) ends so too, not with Xlib's line and status 1.
void EndOnXlibConnectionLossBeforeOpening(const char* name);

}  // namespace platform::driver
