#include "driver/display_lost.h"

#include <unistd.h>

#include <cstdio>

#include "common/message_line.h"

namespace platform::driver {
namespace {

// The whole line, made while memory can still be had.
char line[256] = "lost the connection to the display";

}  // namespace

void NameLostDisplay(const char* name) {
  std::snprintf(line, sizeof line, "lost the connection to the display %s",
                Quote(name != nullptr ? name : "").c_str());
}

void EndDisplayLost() {
  WriteMessageLine(line);
  _exit(kDisplayLostResult);
}

}  // namespace platform::driver
