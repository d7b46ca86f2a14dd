// DosSleep on the page's cooperative kernel: the fiber parks until its deadline.
#include "kernel/sleep_scale.h"
#include "kernel/sync_point.h"
#include "kernel/thread_watch.h"
#include "kernel/web/scheduler.h"
#include "platform/kernel.h"

APIRET DosSleep(ULONG milliseconds) {
  platform::kernel::ReachSyncPoint();
  if (auto* watch = platform::kernel::WatchingThreads()) {
    watch->Sleep(milliseconds);
    return NO_ERROR;
  }
  // From the clock as the kernel keeps it, not as it is read now: a thread that sleeps the same
  // length after each wake-up wakes on a steady beat, however late each wake-up ran.
  const double length = platform::kernel::SleepLength(milliseconds).count() / 1000.0;
  const double deadline = platform::kernel::web::Now() + length;
  while (platform::kernel::web::Park(deadline)) {
  }
  return NO_ERROR;
}
