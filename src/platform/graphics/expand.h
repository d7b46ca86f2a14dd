// Expanding index pels through a colour lookup into 32-bit pixels: the per-tick hot path of
// presenting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace platform::graphics {

// Every pair of indices with the two pixels it shows, so that one 16-bit load and one 64-bit
// lookup expand two pels. Rebuilt when the colours change (a few tens of microseconds), it
// expands a frame well ahead of a byte-at-a-time loop.
class PairLookup {
 public:
  // lookup holds 0x00RRGGBB values.
  void Build(const std::array<ULONG, 256>& lookup);
  // One row: out[i] = lookup[in[i]] for i < count.
  void ExpandRow(const BYTE* in, ULONG* out, std::size_t count) const;

 private:
  std::vector<std::uint64_t> pairs_;
};

}  // namespace platform::graphics
