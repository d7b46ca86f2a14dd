#include "window/system_requests.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/message_line.h"
#include "window/main_loop_wake.h"

namespace platform::window {
namespace {

std::atomic<bool> requested{false};
std::atomic<bool> resetRequested{false};
std::atomic<int> closingSignal{0};  // the first that came
int wakeWrite = -1;                 // set before the handlers are installed, never closed
bool resetCaught = false;           // SIGUSR1 resets rather than ends

void OnSignal(int signal) {
  const int saved = errno;
  if (signal == SIGUSR1) {
    resetRequested = true;
  } else {
    int none = 0;
    closingSignal.compare_exchange_strong(none, signal);
    requested = true;
  }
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
      WakeMainLoop();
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
    WriteMessageLine(std::string("cannot watch for SIGTERM, SIGINT and SIGHUP: ") +
                     std::strerror(errno));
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
  if (resetCaught) sigaction(SIGUSR1, &action, nullptr);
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

void CatchResetSignal() {
  resetCaught = true;
}

bool TakeTerminationRequest() {
  return requested.exchange(false);
}

bool TakeResetRequest() {
  return resetRequested.exchange(false);
}

void EndByClosingSignal() {
  const int signal = closingSignal.load();
  if (signal == 0) return;
  std::fflush(nullptr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

}  // namespace platform::window
