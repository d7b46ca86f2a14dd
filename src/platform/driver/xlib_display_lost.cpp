#include "driver/xlib_display_lost.h"

#include "driver/display_lost.h"

namespace platform::driver {
namespace {

int OnConnectionLoss(Display*) {
  EndDisplayLost();
}

}  // namespace

std::unique_ptr<ConnectionWatch> EndOnXlibConnectionLoss(Display* display) {
  NameLostDisplay(DisplayString(display));
  XSetIOErrorHandler(OnConnectionLoss);
  return std::make_unique<ConnectionWatch>(ConnectionNumber(display));
}

void EndOnXlibConnectionLossBeforeOpening(const char* name) {
  NameLostDisplay(XDisplayName(name));
  XSetIOErrorHandler(OnConnectionLoss);
}

}  // namespace platform::driver
