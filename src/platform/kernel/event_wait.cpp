/*
 * A mutex-guarded flag carries wake-ups from Wake() to Wait(), which clears it before returning.
 */
#include "kernel/event_wait.h"

#include <condition_variable>
#include <mutex>

namespace platform::kernel {

struct EventWait::State {
  std::mutex mutex;
  std::condition_variable woken;
  bool pending = false;
};

EventWait::EventWait() : state_(std::make_unique<State>()) {}
EventWait::~EventWait() = default;

void EventWait::Wait() {
  std::unique_lock lock(state_->mutex);
  // The predicate absorbs spurious wake-ups and catches a Wake() that came first.
  state_->woken.wait(lock, [&] { return state_->pending; });
  state_->pending = false;
}

void EventWait::Wake() {
  {
    std::lock_guard lock(state_->mutex);
    state_->pending = true;
  }
  state_->woken.notify_one();
}

}  // namespace platform::kernel
