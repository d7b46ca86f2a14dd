/*
 * Saves the display's name first, then installs the I/O error handler that ends the process
 * through EndDisplayLost.
 */
#include "driver/xlib_display_lost.h"

#include "driver/display_lost.h"

namespace platform::driver {
namespace {

int OnConnectionLoss(Display*) {
  EndDisplayLost();
}

}  // namespace

void EndOnXlibConnectionLoss(Display* display) {
  NameLostDisplay(DisplayString(display));
  XSetIOErrorHandler(OnConnectionLoss);
}

}  // namespace platform::driver
