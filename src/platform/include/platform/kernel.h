// Kernel services: threads, mutex semaphores, sleeping and ending the process.
#pragma once

#include "platform/types.h"

inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_TIMEOUT = 640;
inline constexpr APIRET ERROR_NOT_OWNER = 288;
inline constexpr APIRET ERROR_TOO_MANY_HANDLES = 291;
inline constexpr APIRET ERROR_SEM_OWNER_DIED = 105;

using PFNTHREAD = void (*)(ULONG parameter);

// Starts a detached thread running body(parameter). The stack size is raised to what the C
// library needs; the thread id is written to *tid.
APIRET DosCreateThread(TID* tid, PFNTHREAD body, ULONG parameter, ULONG flags, ULONG stackSize);

// The shared attribute is accepted; no other process can open the semaphore.
inline constexpr ULONG DC_SEM_SHARED = 0x01;
inline constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFF;

// An owned mutex: a second request by the owner nests and needs as many releases. A thread that
// ends while it owns a semaphore gives it up as it ends, however deeply nested; the next request
// granted it owns it and returns ERROR_SEM_OWNER_DIED instead of NO_ERROR, once, as what the
// semaphore guards may have been left half-changed. No other thread ever becomes the owner
// without a request of its own.
APIRET DosCreateMutexSem(PCSZ name, HMTX* mutex, ULONG attributes, BOOL owned);
// Waits up to timeout milliseconds (SEM_INDEFINITE_WAIT: without limit) for ownership.
APIRET DosRequestMutexSem(HMTX mutex, ULONG timeout);
// Refused with ERROR_NOT_OWNER when the calling thread does not own the semaphore.
APIRET DosReleaseMutexSem(HMTX mutex);

APIRET DosSleep(ULONG milliseconds);

inline constexpr ULONG EXIT_PROCESS = 1;
// Ends every thread at once and the process with the result code; action is EXIT_PROCESS.
[[noreturn]] void DosExit(ULONG action, ULONG resultCode);
