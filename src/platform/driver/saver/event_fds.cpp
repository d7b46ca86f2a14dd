#include "driver/saver/event_fds.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

namespace platform::driver::saver {

WakeFd::WakeFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeFd::~WakeFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeFd::Wake() {
  const std::uint64_t one = 1;
  // A full counter means a wake-up is pending anyway.
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

void WakeFd::Drain() {
  std::uint64_t count;
  [[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count);
}

namespace {

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

EndSignals::EndSignals() {
  const sigset_t set = EndingSet();
  // Whoever started us may have left one ignored (a background job ignores SIGINT); a blocked
  // but ignored signal would be dropped before the signalfd sees it.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

EndSignals::~EndSignals() {
  if (fd_ >= 0) close(fd_);
}

bool EndSignals::Take() {
  bool any = false;
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
  return any;
}

}  // namespace platform::driver::saver
