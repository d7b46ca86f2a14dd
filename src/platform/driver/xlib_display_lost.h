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

}  // namespace platform::driver
