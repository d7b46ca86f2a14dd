// Palettes: what the window layer and the readback need beyond the public calls.
#pragma once

#include <array>

#include "platform/graphics.h"

namespace platform::graphics {

// A palette holds up to this many entries; index 255 is the system window colour.
inline constexpr ULONG PALETTE_MAX_ENTRIES = 255;

struct PaletteEntries {
  ULONG count = 0;
  std::array<ULONG, PALETTE_MAX_ENTRIES> entries{};
};

// A copy of the palette's entries; false when the handle names no palette.
bool QueryPaletteEntries(HPAL palette, PaletteEntries& out);
bool PaletteExists(HPAL palette);

// The 256 colours (0xRRGGBB) that indices show with these entries.
std::array<ULONG, 256> ColorLookup(const PaletteEntries& palette);

}  // namespace platform::graphics
