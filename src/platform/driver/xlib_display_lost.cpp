#include "driver/xlib_display_lost.h"

#include <csignal>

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
  // A picture put (and flushed) just after the server went must fail as a write, which the
  // handler above hears, rather than end the process by SIGPIPE, saying nothing.
  std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<ConnectionWatch>(ConnectionNumber(display));
}

void EndOnXlibConnectionLossBeforeOpening(const char* name) {
  NameLostDisplay(XDisplayName(name));
  XSetIOErrorHandler(OnConnectionLoss);
}

}  // namespace platform::driver
