/*
 * A plain flag holds the wake-up without a lock, since threads here switch only when one parks or
 * ends.
 */
#include "kernel/event_wait.h"

#include "kernel/web/scheduler.h"

namespace platform::kernel {

struct EventWait::State {
  web::Fiber* waiter = nullptr;
  bool pending = false;
};

EventWait::EventWait() : state_(std::make_unique<State>()) {}
EventWait::~EventWait() = default;

void EventWait::Wait() {
  while (!state_->pending) {
    state_->waiter = web::Current();
    const bool woken = web::Park(web::kNoDeadline);
    state_->waiter = nullptr;
    // Outside every thread nothing else can run to wake it.
    if (!woken && web::Current() == nullptr) break;
  }
  state_->pending = false;
}

void EventWait::Wake() {
  // Ready() ignores a null or unparked waiter, so the flag alone keeps an early wake.
  state_->pending = true;
  web::Ready(state_->waiter);
}

}  // namespace platform::kernel
