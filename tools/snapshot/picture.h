// What the client area shows: its indices, top row first, and the colours they stand for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace snapshot {

using Lookup = std::array<ULONG, 256>;  // 0x00RRGGBB for each index

struct Picture {
  LONG width = 0;
  LONG height = 0;
  const BYTE* indices = nullptr;  // width x height
  const Lookup* lookup = nullptr;
  ULONG drawings = 0;  // the client's count of drawings (see IndexedView)
};

// A 64-bit hash of count indices, to tell without a copy whether they are still what they were.
std::uint64_t Fingerprint(const BYTE* indices, std::size_t count);

}  // namespace snapshot
