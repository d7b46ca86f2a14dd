#include "driver/display_lost.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "common/message_line.h"

namespace platform::driver {
namespace {

// The whole line, made while memory can still be had.
char line[256] = "lost the connection to the display";
// The main thread and the connection's watch may both learn of the loss: one line only.
std::atomic_flag ending = ATOMIC_FLAG_INIT;

}  // namespace

void NameLostDisplay(const char* name) {
  std::snprintf(line, sizeof line, "lost the connection to the display %s",
                Quote(name != nullptr ? name : "").c_str());
}

void EndDisplayLost() {
  // The other caller is ending the process already; this one waits for it to go.
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  WriteMessageLine(line);
  _exit(kDisplayLostResult);
}

}  // namespace platform::driver
