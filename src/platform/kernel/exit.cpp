// DosExit: the exit hook's last word on the status, then the process ends at once.
#include <cstdio>

#include "kernel/exit_hook.h"
#include "kernel/native.h"
#include "kernel/sync_point.h"
#include "platform/kernel.h"

void DosExit(ULONG /*action*/, ULONG resultCode) {
  platform::kernel::ReachSyncPoint();
  int status = platform::kernel::RunExitHook(static_cast<int>(resultCode));
  std::fflush(nullptr);
  platform::kernel::native::EndProcess(status);
}
