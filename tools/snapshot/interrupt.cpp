#include "interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "progress.h"

namespace snapshot::interrupt {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads: a descriptor of -1 means nothing to remove. Lock-free, so safe in a
// handler; the name is complete before the descriptor is published.
char armedName[256];
std::atomic<int> armedDirectory{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal) {
  const int saved = errno;
  RemoveArmed();
  EndProgressLine();
  // SA_RESETHAND has put back the default action and SA_NODEFER lets it act at once.
  raise(signal);
  errno = saved;
}

sigset_t SignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

// Stands for SIG_IGN: the program's platform takes over only signals that nobody handles.
void Ignore(int) {}

}  // namespace

void Install() {
  signal(SIGXFSZ, SIG_IGN);
  for (int signal : kSignals) {
    struct sigaction old {};
    const bool ignored = sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    struct sigaction action {};
    action.sa_handler = ignored ? Ignore : OnSignal;
    action.sa_flags = ignored ? SA_RESTART : SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

void Arm(int directory, const char* name) {
  std::strncpy(armedName, name, sizeof armedName - 1);
  armedName[sizeof armedName - 1] = '\0';
  armedDirectory.store(directory);
}

void Disarm() {
  armedDirectory.store(-1);
}

void RemoveArmed() {
  const int directory = armedDirectory.exchange(-1);
  if (directory >= 0) unlinkat(directory, armedName, 0);
}

Blocked::Blocked() {
  const sigset_t set = SignalSet();
  pthread_sigmask(SIG_BLOCK, &set, &before_);
}

Blocked::~Blocked() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace snapshot::interrupt
