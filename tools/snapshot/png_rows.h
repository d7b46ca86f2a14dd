// How the PNG's rows are filtered and compressed, chosen by measuring the figure's pictures
// (bench/snapshot prints the same bytes through zlib beside the tool). Each row is stored as
// its difference from the row above (PNG filter 2, "Up"): the squares' outlines and the waves'
// boxes repeat a row down the picture, so that the differences are mostly long runs of zeros,
// which zlib's run-length strategy finds at the speed of a copy. At 8192x8192 that gives 262 KB
// in 0.07 s on one core, where the unfiltered indices at zlib's default level give 471 KB in
// 0.16 s and its best level 394 KB in 0.33 s.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/types.h"

namespace snapshot::png_rows {

inline constexpr BYTE kFilter = 2;  // Up
inline constexpr int kLevel = 1;    // with the run-length strategy the level changes nothing
inline constexpr int kStrategy = Z_RLE;
inline constexpr int kMemLevel = 8;
// How far back a match can reach, and so what a piece compressed on its own needs of the bytes
// before it: a run-length match refers to the byte before only.
inline constexpr std::size_t kReach = 1;

// One row as stored: its filter byte, then width differences; above is null for the top row.
inline void Filter(const BYTE* row, const BYTE* above, LONG width, BYTE* out) {
  out[0] = kFilter;
  if (above == nullptr) {
    for (LONG x = 0; x < width; ++x) out[1 + x] = row[x];
    return;
  }
  // Eight differences at a time, each byte's borrow kept from the next: this pass goes over as
  // many bytes as the picture has pels.
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  LONG x = 0;
  for (; x + 8 <= width; x += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, row + x, 8);
    std::memcpy(&b, above + x, 8);
    const std::uint64_t difference = ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
    std::memcpy(out + 1 + x, &difference, 8);
  }
  for (; x < width; ++x) out[1 + x] = static_cast<BYTE>(row[x] - above[x]);
}

}  // namespace snapshot::png_rows
