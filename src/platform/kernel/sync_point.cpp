/*
 * Keeps at most one piece of deferred work per thread and runs it at that thread's next sync
 * point.
 */
#include "kernel/sync_point.h"

namespace platform::kernel {
namespace {

struct Pending {
  SyncPointWork work = nullptr;
  LHANDLE object = 0;
};

thread_local Pending pending;

}  // namespace

void DeferUntilSyncPoint(SyncPointWork work, LHANDLE object) {
  if (pending.work == work && pending.object == object) return;
  ReachSyncPoint();
  pending = {work, object};
}

void ReachSyncPoint() {
  Pending due = pending;
  // Cleared before the call, so work that reaches a sync point itself does not run twice.
  pending = {};
  if (due.work != nullptr) due.work(due.object);
}

}  // namespace platform::kernel
