// Expanding index pels through a colour lookup into 32-bit pixels: the per-tick hot path of
// presenting.
#pragma once

#include <array>
#include <cstddef>

#include "platform/types.h"

namespace platform::graphics {

// One row: out[i] = lookup[in[i]] for i < count; lookup holds 0x00RRGGBB values.
void ExpandRow(const BYTE* in, ULONG* out, std::size_t count, const std::array<ULONG, 256>& lookup);

}  // namespace platform::graphics
