#include "driver/fatal_signals.h"

#include <poll.h>

#include <atomic>
#include <csignal>
#include <cstddef>

#include "driver/display_lost.h"

namespace platform::driver {
namespace {

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kCount = sizeof kFatal / sizeof kFatal[0];

// The handlers met when the watch began, and the connection's socket while it is kept (-1: none).
struct sigaction previous[kCount];
std::atomic<int> watchedFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

bool HungUp(int fd) {
  // POLLNVAL (a socket closed already) is no word from the server.
  pollfd connection{fd, POLLRDHUP, 0};
  return poll(&connection, 1, 0) == 1 &&
         (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Only async-signal-safe calls: poll, write (the line), _exit, sigaction, raise.
void OnFatalSignal(int signal, siginfo_t* info, void*) {
  const int fd = watchedFd.load();
  if (fd >= 0 && HungUp(fd)) EndDisplayLost();
  for (std::size_t i = 0; i < kCount; ++i) {
    if (kFatal[i] == signal) sigaction(signal, &previous[i], nullptr);
  }
  // A fault comes again when the faulting instruction runs again, now to the handler from
  // before, with its own address; a signal that was sent (abort's, kill's) is sent again.
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

}  // namespace

FatalSignalWatch::FatalSignalWatch(int fd) {
  int none = -1;
  if (fd < 0 || !watchedFd.compare_exchange_strong(none, fd)) return;
  installed_ = true;
  struct sigaction ours = {};
  ours.sa_sigaction = OnFatalSignal;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  for (std::size_t i = 0; i < kCount; ++i) sigaction(kFatal[i], &ours, &previous[i]);
}

FatalSignalWatch::~FatalSignalWatch() {
  if (!installed_) return;
  for (std::size_t i = 0; i < kCount; ++i) {
    struct sigaction current = {};
    // Unless someone replaced ours meanwhile, whose it then is.
    if (sigaction(kFatal[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0 &&
        current.sa_sigaction == OnFatalSignal) {
      sigaction(kFatal[i], &previous[i], nullptr);
    }
  }
  watchedFd.store(-1);
}

}  // namespace platform::driver
