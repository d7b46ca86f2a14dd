/*
 * Blocks every signal on the calling thread and puts the saved mask back on destruction, which
 * must therefore run on the same thread.
 */
#include "common/signals_held.h"

#include <pthread.h>
#include <signal.h>

#include <new>

namespace platform {

SignalsHeld::SignalsHeld() {
  static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8);
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, new (before_) sigset_t);
}

SignalsHeld::~SignalsHeld() {
  pthread_sigmask(SIG_SETMASK, std::launder(reinterpret_cast<sigset_t*>(before_)), nullptr);
}

}  // namespace platform
