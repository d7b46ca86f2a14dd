#include "common/unseen_gate.h"

#include <condition_variable>
#include <mutex>

namespace platform::common {
namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable seen;
  bool unseen = false;
};

// Never destroyed: threads still waiting at the end of the process must find it there.
Gate& TheGate() {
  static auto& gate = *new Gate;
  return gate;
}

}  // namespace

void SetUnseen(bool unseen) {
  Gate& gate = TheGate();
  {
    std::lock_guard lock(gate.mutex);
    if (gate.unseen == unseen) return;
    gate.unseen = unseen;
  }
  if (!unseen) gate.seen.notify_all();
}

bool Unseen() {
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mutex);
  return gate.unseen;
}

void WaitWhileUnseen() {
  Gate& gate = TheGate();
  std::unique_lock lock(gate.mutex);
  gate.seen.wait(lock, [&] { return !gate.unseen; });
}

}  // namespace platform::common
