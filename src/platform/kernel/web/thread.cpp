/*
 * Starts a thread as a fiber through Spawn and tells the thread watch, when there is one, before
 * the attempt and again if it fails.
 */
#include <atomic>

#include "common/message_line.h"
#include "kernel/thread_watch.h"
#include "kernel/web/scheduler.h"
#include "platform/kernel.h"

namespace {

std::atomic<TID> lastThreadId{1};
bool cannotStartSaid = false;

}  // namespace

APIRET DosCreateThread(TID* tid, PFNTHREAD body, ULONG parameter, ULONG /*flags*/,
                       ULONG stackSize) {
  if (body == nullptr) return ERROR_INVALID_PARAMETER;
  auto* watch = platform::kernel::WatchingThreads();
  if (watch != nullptr) watch->ThreadStarting();
  if (!platform::kernel::web::Spawn(body, parameter, stackSize)) {
    if (watch != nullptr) watch->ThreadStartFailed();
    // Said once, until a thread starts again, as the kernel over system threads does.
    if (!cannotStartSaid)
      platform::WriteMessageLine("cannot start a thread: Cannot allocate memory");
    cannotStartSaid = true;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  cannotStartSaid = false;
  // Raised before it is stored, so the first thread gets 2. A failed start or a null tid uses up
  // no number.
  if (tid != nullptr) *tid = ++lastThreadId;
  return NO_ERROR;
}
