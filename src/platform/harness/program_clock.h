// What the program's threads are doing, so a host that owns time can tell when all of them wait.
//
// A thread is busy while it can make progress on its own. It stops being busy while it sleeps
// or while it waits for input that only the host can give. With virtual time, sleeps end only
// when the host advances the clock, which makes "after N ticks" exact and free of waiting.
#pragma once

#include <chrono>

#include "platform/types.h"

namespace platform::harness {

// Watches the program's threads from now on (once, before the program starts), the calling
// thread counted as the program's busy main thread.
void WatchProgram(bool virtualTime);

// How many threads DosCreateThread has started since.
ULONG ThreadsCreated();

// For waits on the host (see the headless display): the waiting thread calls GoIdle before it
// blocks; whoever wakes it calls WakeIdle on its behalf before signalling it.
void GoIdle();
void WakeIdle();

// Waits until no thread is busy; false when that did not happen within the timeout.
bool WaitUntilQuiet(std::chrono::milliseconds timeout);
// Advances virtual time, waking every sleep that ends, then waits until all is quiet again.
bool AdvanceClock(ULONG milliseconds, std::chrono::milliseconds timeout);

}  // namespace platform::harness
