// Mutex semaphores beyond what the program calls.
#pragma once

#include "platform/kernel.h"

inline constexpr APIRET ERROR_SEM_BUSY = 301;

namespace platform::kernel {

// Frees a semaphore nobody owns or waits for (tests end theirs this way; the program never
// does). ERROR_SEM_BUSY while it is owned or waited for, ERROR_INVALID_HANDLE when unknown.
APIRET CloseMutexSem(HMTX mutex);

}  // namespace platform::kernel
