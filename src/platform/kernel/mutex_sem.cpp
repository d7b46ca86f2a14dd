#include "kernel/mutex_sem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>

#include "common/handle_table.h"
#include "kernel/native.h"
#include "kernel/sync_point.h"

namespace {

// Who owns a semaphore: a token per thread, never handed out twice. Thread ids are reused once
// their thread ended, which would hand an abandoned semaphore to an unrelated later thread.
using Token = std::uint64_t;
constexpr Token kNobody = 0;

struct SemFields {
  Token owner = kNobody;
  ULONG depth = 0;
  ULONG waiters = 0;
  bool abandoned = false;  // its owner ended owning it; the next owner hears of it
};

// Waiters wait on the slot's, which no destroying of a semaphore may take from under them.
struct SemExtras {
  std::condition_variable released;
};

using MutexSem = platform::Handled<SemFields, SemExtras>;

platform::HandleTable<SemFields, 64, SemExtras>& semaphores() {
  static auto& table = *new platform::HandleTable<SemFields, 64, SemExtras>;
  return table;
}

// Gives up, as its thread ends, what the thread still owns.
void Abandon(Token token) {
  semaphores().ForEach([&](MutexSem& sem) {
    if (sem.depth == 0 || sem.owner != token) return;
    sem.owner = kNobody;
    sem.depth = 0;
    sem.abandoned = true;
    sem.released.notify_one();
  });
}

Token Self() {
  // Made on a thread's first semaphore call; given up when the thread ends (not at _exit).
  static std::atomic<Token> last{kNobody};
  thread_local Token token = kNobody;
  if (token == kNobody) {
    token = ++last;
    platform::kernel::native::AtThreadEnd(Abandon, token);
  }
  return token;
}

}  // namespace

APIRET DosCreateMutexSem(PCSZ name, HMTX* mutex, ULONG /*attributes*/, BOOL owned) {
  if (mutex == nullptr || name != nullptr) return ERROR_INVALID_PARAMETER;
  const Token self = owned ? Self() : kNobody;
  SemFields fields;
  fields.owner = self;
  fields.depth = owned ? 1 : 0;
  const LHANDLE handle = semaphores().Create(fields);
  if (handle == 0) return ERROR_TOO_MANY_HANDLES;
  *mutex = handle;
  return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX mutex, ULONG timeout) {
  platform::kernel::ReachSyncPoint();
  const Token self = Self();
  std::unique_lock<std::mutex> lock;
  MutexSem* sem = semaphores().Lock(mutex, lock);
  if (sem == nullptr) return ERROR_INVALID_HANDLE;
  if (sem->depth > 0 && sem->owner == self) {
    ++sem->depth;
    return NO_ERROR;
  }
  auto free = [&] { return sem->depth == 0; };
  ++sem->waiters;
  bool got = true;
  if (timeout == SEM_INDEFINITE_WAIT) {
    sem->released.wait(lock, free);
  } else {
    got = sem->released.wait_for(lock, std::chrono::milliseconds(timeout), free);
  }
  --sem->waiters;
  if (!got) return ERROR_TIMEOUT;
  sem->owner = self;
  sem->depth = 1;
  if (sem->abandoned) {
    sem->abandoned = false;
    return ERROR_SEM_OWNER_DIED;
  }
  return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX mutex) {
  platform::kernel::ReachSyncPoint();
  const Token self = Self();
  std::unique_lock<std::mutex> lock;
  MutexSem* sem = semaphores().Lock(mutex, lock);
  if (sem == nullptr) return ERROR_INVALID_HANDLE;
  if (sem->depth == 0 || sem->owner != self) return ERROR_NOT_OWNER;
  if (--sem->depth == 0) {
    sem->owner = kNobody;
    sem->released.notify_one();
  }
  return NO_ERROR;
}

APIRET platform::kernel::CloseMutexSem(HMTX mutex) {
  std::unique_lock<std::mutex> lock;
  MutexSem* sem = semaphores().Lock(mutex, lock);
  if (sem == nullptr) return ERROR_INVALID_HANDLE;
  if (sem->depth > 0 || sem->waiters > 0) return ERROR_SEM_BUSY;
  semaphores().Destroy(*sem);
  return NO_ERROR;
}
