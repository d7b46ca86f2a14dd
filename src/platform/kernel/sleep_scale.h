// How long the program's sleeps last. The program sleeps only between its cycler's ticks, so a
// host that runs it at another pace (the display hack's --delay) scales them, once, before the
// program starts a thread. A host that owns time (ThreadWatch) keeps its own: it is not scaled.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/types.h"

namespace platform::kernel {

// From now on DosSleep(n) lasts n * numerator / denominator milliseconds; 1/1 undoes it.
// Ignored when either is 0.
void ScaleSleeps(std::uint32_t numerator, std::uint32_t denominator);
// How long DosSleep(milliseconds) sleeps at the current scale.
std::chrono::microseconds SleepLength(ULONG milliseconds);

}  // namespace platform::kernel
