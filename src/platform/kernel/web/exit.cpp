// DosExit on the page's cooperative kernel: the exit hook's status, then the page's program ends.
#include "kernel/exit_hook.h"
#include "kernel/sync_point.h"
#include "kernel/web/scheduler.h"
#include "platform/kernel.h"

void DosExit(ULONG /*action*/, ULONG resultCode) {
  platform::kernel::ReachSyncPoint();
  platform::kernel::web::EndProcess(platform::kernel::RunExitHook(static_cast<int>(resultCode)));
}
