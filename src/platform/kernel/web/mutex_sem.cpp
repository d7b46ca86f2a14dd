// Mutex semaphores on the cooperative kernel: the same contract as over system threads
// (platform/kernel.h), waiters parked in the order they came and handed the semaphore in turn.
#include "kernel/mutex_sem.h"

#include <deque>
#include <mutex>

#include "common/handle_table.h"
#include "kernel/sync_point.h"
#include "kernel/web/scheduler.h"

namespace {

using platform::kernel::web::Fiber;
using platform::kernel::web::kNobody;
using platform::kernel::web::Token;

struct Waiter {
  Fiber* fiber;
  Token token;
  bool granted = false;
  bool abandoned = false;
};

struct SemFields {
  Token owner = kNobody;
  ULONG depth = 0;
  bool abandoned = false;  // its owner ended owning it; the next owner hears of it
  std::deque<Waiter*> waiters;
};

using MutexSem = platform::Handled<SemFields, platform::NoSlotExtras>;

platform::HandleTable<SemFields, 64>& semaphores() {
  static auto& table = *new platform::HandleTable<SemFields, 64>;
  return table;
}

// Nobody owns it now: the first waiter gets it, and hears whether its last owner ended owning it.
void HandOn(MutexSem& sem) {
  sem.owner = kNobody;
  sem.depth = 0;
  if (sem.waiters.empty()) return;
  Waiter* next = sem.waiters.front();
  sem.waiters.pop_front();
  sem.owner = next->token;
  sem.depth = 1;
  next->granted = true;
  next->abandoned = sem.abandoned;
  sem.abandoned = false;
  platform::kernel::web::Ready(next->fiber);
}

void Abandon(Token token) {
  semaphores().ForEach([&](MutexSem& sem) {
    if (sem.depth == 0 || sem.owner != token) return;
    sem.abandoned = true;
    HandOn(sem);
  });
}

}  // namespace

APIRET DosCreateMutexSem(PCSZ name, HMTX* mutex, ULONG /*attributes*/, BOOL owned) {
  if (mutex == nullptr || name != nullptr) return ERROR_INVALID_PARAMETER;
  static const bool abandonsOnEnd = (platform::kernel::web::OnThreadEnd(Abandon), true);
  (void)abandonsOnEnd;
  SemFields fields;
  fields.owner = owned ? platform::kernel::web::CurrentToken() : kNobody;
  fields.depth = owned ? 1 : 0;
  const LHANDLE handle = semaphores().Create(std::move(fields));
  if (handle == 0) return ERROR_TOO_MANY_HANDLES;
  *mutex = handle;
  return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX mutex, ULONG timeout) {
  platform::kernel::ReachSyncPoint();
  const Token self = platform::kernel::web::CurrentToken();
  Waiter waiter{platform::kernel::web::Current(), self};
  {
    std::unique_lock<std::mutex> lock;
    MutexSem* sem = semaphores().Lock(mutex, lock);
    if (sem == nullptr) return ERROR_INVALID_HANDLE;
    if (sem->depth > 0 && sem->owner == self) {
      ++sem->depth;
      return NO_ERROR;
    }
    if (sem->depth == 0) {
      sem->owner = self;
      sem->depth = 1;
      if (!sem->abandoned) return NO_ERROR;
      sem->abandoned = false;
      return ERROR_SEM_OWNER_DIED;
    }
    // Code outside every thread has no one to give its time to.
    if (timeout == 0 || waiter.fiber == nullptr) return ERROR_TIMEOUT;
    sem->waiters.push_back(&waiter);
  }
  // No lock is held while parked: the next thread to run takes them freely.
  const double deadline = timeout == SEM_INDEFINITE_WAIT ? platform::kernel::web::kNoDeadline
                                                         : platform::kernel::web::Now() + timeout;
  while (!waiter.granted && platform::kernel::web::Park(deadline)) {
  }
  if (!waiter.granted) {
    std::unique_lock<std::mutex> lock;
    if (MutexSem* sem = semaphores().Lock(mutex, lock)) {
      std::erase(sem->waiters, &waiter);
    }
    return ERROR_TIMEOUT;
  }
  return waiter.abandoned ? ERROR_SEM_OWNER_DIED : NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX mutex) {
  platform::kernel::ReachSyncPoint();
  std::unique_lock<std::mutex> lock;
  MutexSem* sem = semaphores().Lock(mutex, lock);
  if (sem == nullptr) return ERROR_INVALID_HANDLE;
  if (sem->depth == 0 || sem->owner != platform::kernel::web::CurrentToken()) {
    return ERROR_NOT_OWNER;
  }
  if (--sem->depth == 0) HandOn(*sem);
  return NO_ERROR;
}

APIRET platform::kernel::CloseMutexSem(HMTX mutex) {
  std::unique_lock<std::mutex> lock;
  MutexSem* sem = semaphores().Lock(mutex, lock);
  if (sem == nullptr) return ERROR_INVALID_HANDLE;
  if (sem->depth > 0 || !sem->waiters.empty()) return ERROR_SEM_BUSY;
  semaphores().Destroy(*sem);
  return NO_ERROR;
}
