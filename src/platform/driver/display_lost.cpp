#include "driver/display_lost.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform::driver {
namespace {

char displayName[256] = "";
// The main thread and the connection's watch may both learn of the loss: one line only.
std::atomic_flag ending = ATOMIC_FLAG_INIT;

}  // namespace

void NameLostDisplay(const char* name) {
  std::snprintf(displayName, sizeof displayName, "%s", name != nullptr ? name : "");
}

void EndDisplayLost() {
  // The other caller is ending the process already; this one waits for it to go.
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  std::fprintf(stderr, "%s: lost the connection to the display %s\n", program_invocation_short_name,
               displayName);
  _exit(kDisplayLostResult);
}

}  // namespace platform::driver
