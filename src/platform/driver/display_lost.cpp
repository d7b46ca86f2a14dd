#include "driver/display_lost.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "common/message_line.h"

namespace platform::driver {
namespace {

// The whole line, made while memory can still be had.
char line[256] = "lost the connection to the display";
// The main thread and the connection's watch may both learn of the loss: one line only.
std::atomic_flag ending = ATOMIC_FLAG_INIT;
// Where the parent hears of it instead, and what it hears.
int reportFd = -1;
char reportByte = 0;

}  // namespace

std::string DisplayLostLine(const char* name) {
  return "lost the connection to the display " + Quote(name != nullptr ? name : "");
}

void NameLostDisplay(const char* name) {
  std::snprintf(line, sizeof line, "%s", DisplayLostLine(name).c_str());
}

void ReportDisplayLostTo(int fd, char byte) {
  reportFd = fd;
  reportByte = byte;
}

void EndDisplayLost() {
  // The other caller is ending the process already; this one waits for it to go.
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  if (reportFd < 0) {
    WriteMessageLine(line);
  } else {
    // A parent that is gone took this process with it: nothing to do about a failed write.
    while (write(reportFd, &reportByte, 1) < 0 && errno == EINTR) {
    }
  }
  // The system call itself, not _exit: a sanitizer's _exit makes its end-of-process checks, and a
  // process ended wherever it stood has threads mid-way by design (the toolkit's font thread
  // finished and not yet joined), which ThreadSanitizer would report as leaked.
  syscall(SYS_exit_group, kDisplayLostResult);
  _exit(kDisplayLostResult);
}

}  // namespace platform::driver
