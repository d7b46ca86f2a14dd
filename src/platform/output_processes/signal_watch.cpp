/*
 * Turns the ending signals and SIGCHLD into reads from a non-blocking descriptor: Make() blocks
 * them and opens it, Take() drains it.
 */
#include "output_processes/signal_watch.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::output_processes {

std::unique_ptr<SignalWatch> SignalWatch::Make(std::string* error) {
  sigset_t caught;
  sigemptyset(&caught);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&caught, signal);
  sigset_t before;
  // Blocked before the descriptor exists: a signal that comes in between stays pending and is read
  // later, instead of taking its default action.
  sigprocmask(SIG_BLOCK, &caught, &before);
  const int fd = signalfd(-1, &caught, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) {
    *error = std::string("cannot watch for signals: ") + std::strerror(errno);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return nullptr;
  }
  return std::unique_ptr<SignalWatch>(new SignalWatch(fd));
}

SignalWatch::~SignalWatch() {
  close(fd_);
}

std::vector<int> SignalWatch::Take() {
  std::vector<int> ending;
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == sizeof info) {
    if (info.ssi_signo != SIGCHLD) ending.push_back(static_cast<int>(info.ssi_signo));
  }
  return ending;
}

}  // namespace platform::output_processes
