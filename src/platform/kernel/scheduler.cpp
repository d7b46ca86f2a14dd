/*
 * Keeps one process-wide count of busy threads and a virtual clock, all under a single mutex.
 * Sleep and GoIdle lower the count, and AdvanceTime waits for zero, moves the clock, wakes the
 * sleepers that are due and waits for zero again.
 */
#include "kernel/scheduler.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace platform::kernel {
namespace {

struct Sleeper {
  ULONG deadline;
  bool woken = false;
};

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  bool virtual_time = false;
  long busy = 0;
  ULONG created = 0;
  ULONG now = 0;
  std::list<Sleeper*> sleepers;
};

// Never destroyed: threads may still sleep here while the process ends.
State& state() {
  static State& instance = *new State;
  return instance;
}

}  // namespace

// Affects sleeps that begin later; one already running in real time finishes that way.
void UseVirtualTime() {
  std::lock_guard lock(state().mutex);
  state().virtual_time = true;
}

bool VirtualTime() {
  std::lock_guard lock(state().mutex);
  return state().virtual_time;
}

void ThreadStarted() {
  std::lock_guard lock(state().mutex);
  ++state().busy;
}

ULONG ThreadsCreated() {
  std::lock_guard lock(state().mutex);
  return state().created;
}

// Separate from ThreadStarted, because busy rises and falls as threads wait while created only
// grows.
void CountThreadCreated() {
  std::lock_guard lock(state().mutex);
  ++state().created;
}

void ThreadEnded() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (--s.busy == 0) s.changed.notify_all();
}

void GoIdle() {
  ThreadEnded();
}
void WakeIdle() {
  ThreadStarted();
}

void Sleep(ULONG milliseconds) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  if (!s.virtual_time) {
    // Released first, so a real sleep does not block every other user of the state.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  Sleeper self{s.now + milliseconds};
  s.sleepers.push_back(&self);
  // Lowered under the same lock that listed the sleeper, so whoever sees zero also finds this
  // sleeper in the list.
  if (--s.busy == 0) s.changed.notify_all();
  s.changed.wait(lock, [&] { return self.woken; });
}

bool WaitUntilQuiet(std::chrono::milliseconds timeout) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  return s.changed.wait_for(lock, timeout, [&] { return s.busy == 0; });
}

bool AdvanceTime(ULONG milliseconds, std::chrono::milliseconds timeout) {
  if (!WaitUntilQuiet(timeout)) return false;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.now += milliseconds;
    for (auto it = s.sleepers.begin(); it != s.sleepers.end();) {
      // A deadline equal to the new time is due: from 0, Sleep(20) ends when the clock reaches 20,
      // not after it.
      if ((*it)->deadline <= s.now) {
        (*it)->woken = true;
        // Raised before the sleeper runs, so the final wait covers what it does after waking.
        ++s.busy;
        it = s.sleepers.erase(it);
      } else {
        ++it;
      }
    }
    // All sleepers share one condition variable; each checks its own woken flag and those not due
    // go back to waiting.
    s.changed.notify_all();
  }
  return WaitUntilQuiet(timeout);
}

ULONG VirtualNow() {
  std::lock_guard lock(state().mutex);
  return state().now;
}

}  // namespace platform::kernel
