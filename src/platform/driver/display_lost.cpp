/*
 * Copies the display's name early, so that the last line can be printed without asking a lost
 * display.
 */
#include "driver/display_lost.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace platform::driver {
namespace {

char displayName[256] = "";

}  // namespace

void NameLostDisplay(const char* name) {
  std::snprintf(displayName, sizeof displayName, "%s", name != nullptr ? name : "");
}

void EndDisplayLost() {
  std::fprintf(stderr, "%s: lost the connection to the display %s\n", program_invocation_short_name,
               displayName);
  // Skips exit handlers and static destructors, which could touch the dead connection.
  _exit(kDisplayLostResult);
}

}  // namespace platform::driver
