#include "window/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

#include "window/window_table.h"

namespace platform::window {
namespace {

std::atomic<bool> requested{false};
int wakeWrite = -1;  // set before the handlers are installed, never closed

void OnSignal(int) {
  const int saved = errno;
  requested = true;
  const char byte = 1;
  // A full pipe means a wake-up is pending anyway.
  [[maybe_unused]] ssize_t written = write(wakeWrite, &byte, 1);
  errno = saved;
}

// Waking the driver is not safe inside a signal handler: a thread of its own does it.
void WakeOnSignals(int wakeRead) {
  char bytes[64];
  for (;;) {
    const ssize_t got = read(wakeRead, bytes, sizeof bytes);
    if (got > 0) {
      CurrentDriver().Wake();
    } else if (got < 0 && errno != EINTR) {
      return;
    }
  }
}

}  // namespace

void CatchTerminationSignals() {
  static bool installed = false;
  if (installed) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0 || fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
    std::perror("huewhirl: cannot watch for SIGTERM, SIGINT and SIGHUP");
    return;
  }
  installed = true;
  wakeWrite = fds[1];
  std::thread(WakeOnSignals, fds[0]).detach();
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A closed terminal, or a daemon's hack asked to stop: the same orderly close (SIGHUP).
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // A host that handles one itself (the snapshot tool, removing its unfinished file) keeps it.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_DFL &&
        before.sa_handler != SIG_IGN) {
      continue;
    }
    sigaction(signal, &action, nullptr);
  }
}

bool TakeTerminationRequest() {
  return requested.exchange(false);
}

}  // namespace platform::window
