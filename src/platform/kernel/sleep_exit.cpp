#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/unseen_gate.h"
#include "kernel/exit_hook.h"
#include "kernel/sleep_scale.h"
#include "kernel/sync_point.h"
#include "kernel/thread_watch.h"
#include "platform/kernel.h"

APIRET DosSleep(ULONG milliseconds) {
  platform::kernel::ReachSyncPoint();
  if (auto* watch = platform::kernel::WatchingThreads()) {
    watch->Sleep(milliseconds);
  } else {
    std::this_thread::sleep_for(platform::kernel::SleepLength(milliseconds));
    // The only sleeper is the cycler: its next tick waits until it can be seen.
    platform::common::WaitWhileUnseen();
  }
  return NO_ERROR;
}

void DosExit(ULONG /*action*/, ULONG resultCode) {
  platform::kernel::ReachSyncPoint();
  int status = platform::kernel::RunExitHook(static_cast<int>(resultCode));
  std::fflush(nullptr);
  // _exit ends every thread at once and runs no static destructor that could race one.
  _exit(status);
}
