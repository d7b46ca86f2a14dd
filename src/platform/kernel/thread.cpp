#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/message_line.h"
#include "kernel/native.h"
#include "kernel/sync_point.h"
#include "kernel/thread_watch.h"
#include "platform/kernel.h"

namespace {

struct Start {
  PFNTHREAD body;
  ULONG parameter;
};

std::atomic<TID> lastThreadId{1};

// A thread that cannot start (no memory for its stack) leaves its work undone, which callers
// that do not check would keep silent: said once, until a thread starts again.
std::atomic<bool> cannotStartSaid{false};

void SayCannotStart(int error) {
  if (cannotStartSaid.exchange(true)) return;
  // Memory is short: the line is made where it needs none.
  char line[128];
  std::snprintf(line, sizeof line, "cannot start a thread: %s", std::strerror(error));
  platform::WriteMessageLine(line);
}

}  // namespace

void platform::kernel::native::RunThread(void* argument) {
  std::unique_ptr<Start> start(static_cast<Start*>(argument));
  start->body(start->parameter);
  platform::kernel::ReachSyncPoint();
  if (auto* watch = platform::kernel::WatchingThreads()) watch->ThreadEnded();
}

APIRET DosCreateThread(TID* tid, PFNTHREAD body, ULONG parameter, ULONG /*flags*/,
                       ULONG stackSize) {
  if (body == nullptr) return ERROR_INVALID_PARAMETER;
  std::unique_ptr<Start> start(new (std::nothrow) Start{body, parameter});
  if (!start) {
    SayCannotStart(ENOMEM);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  auto* watch = platform::kernel::WatchingThreads();
  if (watch != nullptr) watch->ThreadStarting();
  const int result = platform::kernel::native::StartThread(start.get(), stackSize);
  if (result == EINVAL) {
    if (watch != nullptr) watch->ThreadStartFailed();
    return ERROR_INVALID_PARAMETER;
  }
  if (result != 0) {
    if (watch != nullptr) watch->ThreadStartFailed();
    SayCannotStart(result);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  cannotStartSaid = false;
  start.release();
  if (tid != nullptr) *tid = ++lastThreadId;
  return NO_ERROR;
}
