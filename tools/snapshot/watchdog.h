// A last deadline for what no wait of the script can cover: the program ending after its
// window was closed. Whoever gets there first, the end of the program or the deadline, decides.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace snapshot {

class Watchdog {
 public:
  // Runs expire on a thread of its own unless Claim() was called within timeout.
  void Arm(std::chrono::milliseconds timeout, std::function<void()> expire);
  // True when the caller got there first; the deadline then does nothing.
  bool Claim() { return !claimed_.exchange(true); }

 private:
  std::atomic<bool> claimed_{false};
};

}  // namespace snapshot
