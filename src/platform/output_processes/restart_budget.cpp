/*
 * Allows a start only while the sliding one-minute window of earlier ones has room.
 */
#include "output_processes/restart_budget.h"

#include <time.h>

namespace platform::output_processes {

bool RestartBudget::Spend(long nowMs) {
  constexpr long kMinuteMs = 60'000;
  while (!spent_.empty() && nowMs - spent_.front() >= kMinuteMs) spent_.pop_front();
  // After starts at 0, 10 and 20 s, 59 s is refused and 60 s passes.
  if (static_cast<int>(spent_.size()) >= kRestartsPerMinute) return false;
  spent_.push_back(nowMs);
  return true;
}

long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000;
}

}  // namespace platform::output_processes
