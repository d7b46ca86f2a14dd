#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/message_line.h"
#include "kernel/sync_point.h"
#include "kernel/thread_watch.h"
#include "platform/kernel.h"

namespace {

// glibc carves a thread's static TLS out of its stack on top of PTHREAD_STACK_MIN, and the
// sanitizer runtimes keep their own frames there too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kRuntimeStackFloor = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t kRuntimeStackFloor = 256 * 1024;
#else
constexpr std::size_t kRuntimeStackFloor = 64 * 1024;
#endif
#else
constexpr std::size_t kRuntimeStackFloor = 64 * 1024;
#endif

std::size_t UsableStackSize(ULONG requested) {
  const long page = sysconf(_SC_PAGESIZE);
  const long minimum = sysconf(_SC_THREAD_STACK_MIN);
  std::size_t size =
      std::max<std::size_t>({requested, static_cast<std::size_t>(minimum),
                             static_cast<std::size_t>(PTHREAD_STACK_MIN), kRuntimeStackFloor});
  return (size + page - 1) / page * page;
}

struct Start {
  PFNTHREAD body;
  ULONG parameter;
};

void* RunThread(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  start->body(start->parameter);
  platform::kernel::ReachSyncPoint();
  if (auto* watch = platform::kernel::WatchingThreads()) watch->ThreadEnded();
  return nullptr;
}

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

APIRET DosCreateThread(TID* tid, PFNTHREAD body, ULONG parameter, ULONG /*flags*/,
                       ULONG stackSize) {
  if (body == nullptr) return ERROR_INVALID_PARAMETER;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  // A size the C library refuses would silently give the default stack instead.
  if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0 ||
      pthread_attr_setstacksize(&attributes, UsableStackSize(stackSize)) != 0) {
    pthread_attr_destroy(&attributes);
    return ERROR_INVALID_PARAMETER;
  }
  std::unique_ptr<Start> start(new (std::nothrow) Start{body, parameter});
  if (!start) {
    pthread_attr_destroy(&attributes);
    SayCannotStart(ENOMEM);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  auto* watch = platform::kernel::WatchingThreads();
  if (watch != nullptr) watch->ThreadStarting();
  pthread_t thread;
  int result = pthread_create(&thread, &attributes, RunThread, start.get());
  pthread_attr_destroy(&attributes);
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
