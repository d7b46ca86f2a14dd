// How often one output's process may be started again after it died unasked (killed by the OOM
// killer, crashed): a few times a minute, so that a process that dies at once is not started
// forever.
#pragma once

#include <deque>

namespace platform::output_processes {

inline constexpr int kRestartsPerMinute = 3;

class RestartBudget {
 public:
  // One more start at nowMs (a monotonic clock's milliseconds): false, spending nothing, when
  // kRestartsPerMinute were spent in the minute before it.
  bool Spend(long nowMs);

 private:
  std::deque<long> spent_;
};

// CLOCK_MONOTONIC in milliseconds.
long MonotonicMs();

}  // namespace platform::output_processes
