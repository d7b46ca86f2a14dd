#include "graphics/expand.h"

#include <cstring>

namespace platform::graphics {

void ExpandRow(const BYTE* in, ULONG* out, std::size_t count,
               const std::array<ULONG, 256>& lookup) {
  std::size_t i = 0;
  // One 32-bit load feeds four lookups; the compiler keeps the loads and stores independent.
  for (; i + 4 <= count; i += 4) {
    std::uint32_t four;
    std::memcpy(&four, in + i, sizeof four);
    out[i] = lookup[four & 0xFF];
    out[i + 1] = lookup[(four >> 8) & 0xFF];
    out[i + 2] = lookup[(four >> 16) & 0xFF];
    out[i + 3] = lookup[four >> 24];
  }
  for (; i < count; ++i) out[i] = lookup[in[i]];
}

}  // namespace platform::graphics
