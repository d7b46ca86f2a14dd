// Writing a client's pels as colours, for a presenter (or a host) that shows 32-bit words:
// each index looked up in the palette the pels came with, through the expansion kernels.
#pragma once

#include <array>
#include <cstddef>

#include "driver/driver.h"

namespace platform::presenter {

// How a 32-bit word holds its colour: 0x00RRGGBB (X11, Wayland), or red in the lowest byte,
// 0x00BBGGRR, whose bytes in memory are R, G, B, A (a canvas's ImageData).
enum class PelLayout { kXrgb, kXbgr };

class PelExpansion {
 public:
  // Writes the client's colours, top row first, into width x height words of 0x00RRGGBB or'ed
  // with alpha (0xFF000000 for a surface whose top byte is opacity), strideBytes a row. The
  // client's bottom-left corner is the buffer's; words beyond the client get its blank colour.
  // False, writing nothing, while a drawing pass writes the client: its end presents again.
  // layout kXbgr writes each colour with red and blue swapped.
  bool Expand(const driver::PixelSource& client, ULONG* out, std::size_t strideBytes, LONG width,
              LONG height, ULONG alpha = 0, PelLayout layout = PelLayout::kXrgb);

 private:
  // The palette as last used, or'ed with its alpha: made again only when either changes.
  std::array<ULONG, 256> palette_{};
  ULONG paletteVersion_ = 0;
  ULONG alpha_ = 0;
  PelLayout layout_ = PelLayout::kXrgb;
  bool made_ = false;
};

}  // namespace platform::presenter
