// Work a thread buffers (drawing, for one) must be visible before the thread synchronises with
// others. The kernel reaches a sync point before a semaphore request or release, before a sleep
// and when a thread's body returns; the buffering service registers what to run there.
#pragma once

#include "platform/types.h"

namespace platform::kernel {

using SyncPointWork = void (*)(LHANDLE);

// Remembers work for the calling thread's next sync point. Work already remembered for another
// object runs first.
void DeferUntilSyncPoint(SyncPointWork work, LHANDLE object);
void ReachSyncPoint();

}  // namespace platform::kernel
