#include <chrono>
#include <condition_variable>
#include <thread>

#include "common/handle_table.h"
#include "kernel/sync_point.h"
#include "platform/kernel.h"

namespace {

struct MutexSem {
  std::mutex mutex;
  LHANDLE handle = 0;
  std::condition_variable released;
  std::thread::id owner;
  ULONG depth = 0;
};

platform::HandleTable<MutexSem, 64>& semaphores() {
  static auto& table = *new platform::HandleTable<MutexSem, 64>;
  return table;
}

}  // namespace

APIRET DosCreateMutexSem(PCSZ name, HMTX* mutex, ULONG /*attributes*/, BOOL owned) {
  if (mutex == nullptr || name != nullptr) return ERROR_INVALID_PARAMETER;
  MutexSem* sem = nullptr;
  auto lock = semaphores().Create(sem);
  if (!lock) return ERROR_TOO_MANY_HANDLES;
  sem->owner = owned ? std::this_thread::get_id() : std::thread::id{};
  sem->depth = owned ? 1 : 0;
  *mutex = sem->handle;
  return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX mutex, ULONG timeout) {
  platform::kernel::ReachSyncPoint();
  std::unique_lock<std::mutex> lock;
  MutexSem* sem = semaphores().Lock(mutex, lock);
  if (sem == nullptr) return ERROR_INVALID_HANDLE;
  const auto self = std::this_thread::get_id();
  if (sem->depth > 0 && sem->owner == self) {
    ++sem->depth;
    return NO_ERROR;
  }
  auto free = [&] { return sem->depth == 0; };
  if (timeout == SEM_INDEFINITE_WAIT) {
    sem->released.wait(lock, free);
  } else if (!sem->released.wait_for(lock, std::chrono::milliseconds(timeout), free)) {
    return ERROR_TIMEOUT;
  }
  sem->owner = self;
  sem->depth = 1;
  return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX mutex) {
  platform::kernel::ReachSyncPoint();
  std::unique_lock<std::mutex> lock;
  MutexSem* sem = semaphores().Lock(mutex, lock);
  if (sem == nullptr) return ERROR_INVALID_HANDLE;
  if (sem->depth == 0 || sem->owner != std::this_thread::get_id()) return ERROR_NOT_OWNER;
  if (--sem->depth == 0) {
    sem->owner = {};
    sem->released.notify_one();
  }
  return NO_ERROR;
}
