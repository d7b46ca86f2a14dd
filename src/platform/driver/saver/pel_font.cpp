/*
 * Looks up one row of a character's bitmap in a fixed table, by a linear search that ends at the
 * first match.
 */
#include "driver/saver/pel_font.h"

#include <array>

namespace platform::driver::saver {
namespace {

struct Glyph {
  char c;
  std::array<std::uint8_t, kGlyphHeight> rows;
};

// Rows run top first, and each literal reads as the picture does: the leftmost digit is bit 4, the
// left pel. Row 1 of '1' is 0b01100, so columns 1 and 2 are lit.
constexpr Glyph kGlyphs[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
};

}  // namespace

std::uint8_t GlyphRow(char c, int row) {
  // The row is checked before it becomes an unsigned index, where -1 would turn into a huge one.
  if (row < 0 || row >= kGlyphHeight) return 0;
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.c == c) return glyph.rows[static_cast<std::size_t>(row)];
  }
  // A space has no entry in the table: it comes out blank here, as an unknown character does.
  return 0;
}

}  // namespace platform::driver::saver
