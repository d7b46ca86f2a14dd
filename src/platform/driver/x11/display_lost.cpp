/*
 * Keeps the display's name in a fixed buffer while the connection still works, so that the last
 * line can be printed and the process ended once Xlib reports the loss.
 */
#include "driver/x11/display_lost.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace platform::driver::x11 {
namespace {

char displayName[256] = "";

int OnConnectionLoss(Display*) {
  EndDisplayLost();
}

}  // namespace

void NameLostDisplay(const char* name) {
  std::snprintf(displayName, sizeof displayName, "%s", name != nullptr ? name : "");
}

void EndDisplayLost() {
  std::fprintf(stderr, "%s: lost the connection to the display %s\n", program_invocation_short_name,
               displayName);
  // _exit runs no atexit handlers or static destructors, which might still use the lost
  // connection.
  _exit(kDisplayLostResult);
}

void EndOnConnectionLoss(Display* display) {
  NameLostDisplay(DisplayString(display));
  XSetIOErrorHandler(OnConnectionLoss);
}

}  // namespace platform::driver::x11
