// DosSleep: a thread's pause, a sync point for a drawing pass, the cycler's wait while unseen.
#include "common/unseen_gate.h"
#include "kernel/native.h"
#include "kernel/sleep_scale.h"
#include "kernel/sync_point.h"
#include "kernel/thread_watch.h"
#include "platform/kernel.h"

APIRET DosSleep(ULONG milliseconds) {
  platform::kernel::ReachSyncPoint();
  if (auto* watch = platform::kernel::WatchingThreads()) {
    watch->Sleep(milliseconds);
  } else {
    platform::kernel::native::Sleep(platform::kernel::SleepLength(milliseconds));
    // The only sleeper is the cycler: its next tick waits until it can be seen.
    platform::common::WaitWhileUnseen();
  }
  return NO_ERROR;
}
