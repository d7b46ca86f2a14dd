// A 5 x 7 pel font for the few characters the frame rate needs: the digits, '.', ':', ' ' and
// the capitals F, P and S.
#pragma once

#include <cstdint>

namespace platform::driver::saver {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Row `row` of c's glyph, 0 the top one; bit 4 is the leftmost pel. All clear for a character
// the font lacks and for a row outside the glyph.
std::uint8_t GlyphRow(char c, int row);

}  // namespace platform::driver::saver
