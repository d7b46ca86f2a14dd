#include <unistd.h>

#include <cstdio>

#include "kernel/exit_hook.h"
#include "kernel/scheduler.h"
#include "kernel/sync_point.h"
#include "platform/kernel.h"

APIRET DosSleep(ULONG milliseconds) {
  platform::kernel::ReachSyncPoint();
  platform::kernel::Sleep(milliseconds);
  return NO_ERROR;
}

void DosExit(ULONG /*action*/, ULONG resultCode) {
  platform::kernel::ReachSyncPoint();
  int status = platform::kernel::RunExitHook(static_cast<int>(resultCode));
  std::fflush(nullptr);
  // _exit ends every thread at once and runs no static destructor that could race one.
  _exit(status);
}
