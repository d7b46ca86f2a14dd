// What the client area shows: its indices, top row first, and the colours they stand for.
#pragma once

#include <array>

#include "platform/types.h"

namespace snapshot {

using Lookup = std::array<ULONG, 256>;  // 0x00RRGGBB for each index

struct Picture {
  LONG width = 0;
  LONG height = 0;
  BYTE* indices = nullptr;  // width x height; writable because giflib masks lines in place
  const Lookup* lookup = nullptr;
};

}  // namespace snapshot
