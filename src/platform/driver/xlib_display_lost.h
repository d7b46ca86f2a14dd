// Ending on a lost display (driver/display_lost.h) for a driver over Xlib.
#pragma once

#include <X11/Xlib.h>

namespace platform::driver {

// Xlib's handler for a broken connection ends the process so (it must never return); the line
// names the display as Xlib does. Once, right after the display was opened.
void EndOnXlibConnectionLoss(Display* display);

}  // namespace platform::driver
