#include "kernel/sleep_scale.h"

#include <atomic>

namespace platform::kernel {
namespace {

// Numerator in the high half, denominator in the low: one word, so a sleep never sees half of a
// change.
std::atomic<std::uint64_t> scale{(std::uint64_t{1} << 32) | 1};

}  // namespace

void ScaleSleeps(std::uint32_t numerator, std::uint32_t denominator) {
  if (numerator == 0 || denominator == 0) return;
  scale.store((std::uint64_t{numerator} << 32) | denominator, std::memory_order_relaxed);
}

std::chrono::microseconds SleepLength(ULONG milliseconds) {
  const std::uint64_t now = scale.load(std::memory_order_relaxed);
  const std::uint64_t numerator = now >> 32;
  const std::uint64_t denominator = now & 0xFFFFFFFFu;
  // Up to 2^32 ms times a 32-bit numerator: wider than 64 bits on the way.
  const unsigned __int128 micros =
      static_cast<unsigned __int128>(milliseconds) * 1000 * numerator / denominator;
  return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(micros));
}

}  // namespace platform::kernel
