#include <cstdio>

#include "common/unseen_gate.h"
#include "kernel/exit_hook.h"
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

void DosExit(ULONG /*action*/, ULONG resultCode) {
  platform::kernel::ReachSyncPoint();
  int status = platform::kernel::RunExitHook(static_cast<int>(resultCode));
  std::fflush(nullptr);
  platform::kernel::native::EndProcess(status);
}
