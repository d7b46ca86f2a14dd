/*
 * Counts the threads that can still make progress and, with virtual time, holds sleeping ones
 * until the host moves the clock. The kernel's watch calls and the GoIdle and WakeIdle pair change
 * the count; whoever waits for quiet is notified when it reaches zero. One mutex guards the count,
 * the time and the sleepers. WatchProgram must come first, as it creates the clock the other
 * functions use.
 */
#include "harness/program_clock.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "kernel/thread_watch.h"

namespace platform::harness {
namespace {

// Lives on the sleeping thread's stack; Advance takes its pointer off the list before that thread
// can return.
struct Sleeper {
  ULONG deadline;
  bool woken = false;
};

class ProgramClock final : public kernel::ThreadWatch {
 public:
  explicit ProgramClock(bool virtualTime) : virtual_(virtualTime) {}

  void ThreadStarting() override {
    std::lock_guard lock(mutex_);
    ++busy_;
    ++created_;
  }
  void ThreadStartFailed() override {
    std::lock_guard lock(mutex_);
    --created_;
    EndBusyLocked();
  }
  void ThreadEnded() override {
    std::lock_guard lock(mutex_);
    EndBusyLocked();
  }

  void Sleep(ULONG milliseconds) override {
    if (!virtual_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      return;
    }
    std::unique_lock lock(mutex_);
    Sleeper self{now_ + milliseconds};
    sleepers_.push_back(&self);
    EndBusyLocked();
    // The flag ends the wait, not the notification, as changed_ also signals quiet.
    changed_.wait(lock, [&] { return self.woken; });
  }

  void MainStarted() {
    std::lock_guard lock(mutex_);
    ++busy_;
  }
  void GoIdle() { ThreadEnded(); }
  void WakeIdle() {
    std::lock_guard lock(mutex_);
    ++busy_;
  }
  ULONG Created() {
    std::lock_guard lock(mutex_);
    return created_;
  }

  bool WaitUntilQuiet(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return busy_ == 0; });
  }

  bool Advance(ULONG milliseconds, std::chrono::milliseconds timeout) {
    // Quiet comes first, so that a thread still on its way into a sleep takes its deadline from
    // the time before this step.
    if (!WaitUntilQuiet(timeout)) return false;
    {
      std::lock_guard lock(mutex_);
      now_ += milliseconds;
      for (auto it = sleepers_.begin(); it != sleepers_.end();) {
        if ((*it)->deadline <= now_) {
          (*it)->woken = true;
          // Counted here on the sleeper's behalf: if it counted itself after waking, the wait
          // below could see zero and return too early. A sleep of 10 begun at 5 ends once now_
          // reaches 15.
          ++busy_;
          it = sleepers_.erase(it);
        } else {
          ++it;
        }
      }
      changed_.notify_all();
    }
    return WaitUntilQuiet(timeout);
  }

 private:
  void EndBusyLocked() {
    if (--busy_ == 0) changed_.notify_all();
  }

  const bool virtual_;
  std::mutex mutex_;  // lock order: common/handle_table.h
  std::condition_variable changed_;
  long busy_ = 0;
  ULONG created_ = 0;
  ULONG now_ = 0;
  std::list<Sleeper*> sleepers_;
};

// Never destroyed: threads may still sleep here while the process ends.
ProgramClock* clock = nullptr;

}  // namespace

void WatchProgram(bool virtualTime) {
  clock = new ProgramClock(virtualTime);
  clock->MainStarted();
  kernel::WatchThreads(clock);
}

ULONG ThreadsCreated() {
  return clock->Created();
}

void GoIdle() {
  clock->GoIdle();
}

void WakeIdle() {
  clock->WakeIdle();
}

bool WaitUntilQuiet(std::chrono::milliseconds timeout) {
  return clock->WaitUntilQuiet(timeout);
}

bool AdvanceClock(ULONG milliseconds, std::chrono::milliseconds timeout) {
  return clock->Advance(milliseconds, timeout);
}

}  // namespace platform::harness
