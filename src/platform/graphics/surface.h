// The 8-bit index surface a device context draws on: one byte a pel, rows stored top row first.
#pragma once

#include <mutex>
#include <vector>

#include "platform/types.h"

namespace platform::graphics {

// What pels of an index the palette lacks, or of index 255, show.
inline constexpr BYTE kWindowColorIndex = 255;
inline constexpr ULONG kWindowColorRgb = 0xFFFFFF;

// The largest side a surface takes: a client's size is 16 bits each way.
inline constexpr LONG kMaxSide = 0xFFFF;

struct Surface {
  std::mutex mutex;  // guards everything below; lock order: common/handle_table.h
  LONG width = 0;
  LONG height = 0;
  std::vector<BYTE> pels;
  // Counts the changes of pels and size, so that a presenter copies them only after a change.
  ULONG generation = 1;

  // Resizes to width x height, every pel the window colour. False for a negative size, a side
  // beyond kMaxSide or when memory ran out, which leaves an empty surface that clips everything.
  bool Reset(LONG newWidth, LONG newHeight);
};

}  // namespace platform::graphics
