#include "watchdog.h"

#include <thread>

namespace snapshot {

void Watchdog::Arm(std::chrono::milliseconds timeout, std::function<void()> expire) {
  // Detached: the process ends by _exit either way, with this thread still asleep or not.
  std::thread([this, timeout, expire = std::move(expire)] {
    std::this_thread::sleep_for(timeout);
    if (Claim()) expire();
  }).detach();
}

}  // namespace snapshot
