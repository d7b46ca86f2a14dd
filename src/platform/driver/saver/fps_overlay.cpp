#include "driver/saver/fps_overlay.h"

#include <algorithm>
#include <cstdio>

#include "driver/saver/pel_font.h"

namespace platform::driver::saver {
namespace {

constexpr ULONG kBoxRgb = 0x000000;
constexpr ULONG kTextRgb = 0xFFFFFF;
// Pels of box around the text, in font pels.
constexpr int kMargin = 2;
// Screen pels a font pel covers per this many of the picture's shorter side, at most kMaxScale.
constexpr LONG kPelsPerScale = 200;
constexpr int kMaxScale = 4;

// Calls paint(row, x, lit) for each pel of text's box over a width x height picture whose rows
// run top first: the box sits in the bottom-left corner, what does not fit is left out.
template <typename Paint>
void PaintBox(const std::string& text, LONG width, LONG height, Paint paint) {
  if (text.empty() || width <= 0 || height <= 0) return;
  const int scale = FpsOverlay::Scale(width, height);
  const LONG margin = kMargin * scale;
  const LONG advance = (kGlyphWidth + 1) * scale;
  const LONG boxWidth = 2 * margin + static_cast<LONG>(text.size()) * advance - scale;
  const LONG boxHeight = 2 * margin + kGlyphHeight * scale;
  const LONG top = std::max<LONG>(0, height - boxHeight);
  const LONG right = std::min(width, boxWidth);
  for (LONG y = top; y < height; ++y) {
    const LONG boxY = y - (height - boxHeight);  // 0 at the box's top row
    const int glyphRow = static_cast<int>((boxY - margin) / scale);
    const bool textRow = boxY >= margin && glyphRow < kGlyphHeight;
    for (LONG x = 0; x < right; ++x) {
      bool lit = false;
      if (textRow && x >= margin) {
        const LONG at = (x - margin) / advance;
        const int column = static_cast<int>((x - margin) % advance / scale);
        if (at < static_cast<LONG>(text.size()) && column < kGlyphWidth) {
          lit = (GlyphRow(text[static_cast<std::size_t>(at)], glyphRow) >>
                 (kGlyphWidth - 1 - column)) &
                1;
        }
      }
      paint(y, x, lit);
    }
  }
}

}  // namespace

FpsOverlay::FpsOverlay(PixelSource& client, Now now) : client_(client), now_(now) {}

int FpsOverlay::Scale(LONG width, LONG height) {
  return static_cast<int>(std::clamp<LONG>(std::min(width, height) / kPelsPerScale, 1, kMaxScale));
}

bool FpsOverlay::Lend(PelsReader show) const {
  return client_.Lend([&](const Pels& pels) {
    Count();
    // A new text needs the client's pels from under the old box: read them afresh.
    const bool fresh =
        !read_ || pels.indicesVersion != clientIndices_ || drawnVersion_ != textVersion_;
    if (fresh) {
      width_ = pels.width;
      height_ = pels.height;
      indices_.resize(static_cast<std::size_t>(width_) * height_);
      for (LONG y = 0; y < height_; ++y) {
        std::copy_n(pels.indices + static_cast<std::size_t>(y) * pels.stride, width_,
                    indices_.data() + static_cast<std::size_t>(y) * width_);
      }
      // Two values no pel has become the box and its text (the highest free ones: a palette
      // fills from 0).
      std::array<bool, 256> used{};
      for (BYTE index : indices_) used[index] = true;
      boxIndex_ = textIndex_ = -1;
      for (int index = 255; index >= 0 && textIndex_ < 0; --index) {
        if (used[static_cast<std::size_t>(index)]) continue;
        (boxIndex_ < 0 ? boxIndex_ : textIndex_) = index;
      }
      if (textIndex_ < 0) boxIndex_ = -1;
      if (boxIndex_ >= 0) {
        PaintBox(text_, width_, height_, [&](LONG y, LONG x, bool lit) {
          indices_[static_cast<std::size_t>(y) * width_ + x] =
              static_cast<BYTE>(lit ? textIndex_ : boxIndex_);
        });
      }
      read_ = true;
      clientIndices_ = pels.indicesVersion;
      drawnVersion_ = textVersion_;
      ++indicesVersion_;
    }
    if (fresh || pels.paletteVersion != clientPalette_ || paletteVersion_ == 0) {
      palette_ = *pels.palette;
      if (boxIndex_ >= 0) {
        palette_[static_cast<std::size_t>(boxIndex_)] = kBoxRgb;
        palette_[static_cast<std::size_t>(textIndex_)] = kTextRgb;
      }
      clientPalette_ = pels.paletteVersion;
      ++paletteVersion_;
    }
    show({indices_.data(), width_, height_, static_cast<std::size_t>(width_), &palette_,
          paletteVersion_, indicesVersion_});
  });
}

// The rate over the last second or more: the pictures after the window's first one, over the
// time since it.
void FpsOverlay::Count() const {
  const Clock::time_point now = now_();
  if (!counting_) {
    counting_ = true;
    since_ = now;
    pictures_ = 0;
    return;
  }
  ++pictures_;
  const std::chrono::duration<double> elapsed = now - since_;
  if (elapsed < std::chrono::seconds(1)) return;
  char text[32];
  std::snprintf(text, sizeof text, "FPS: %.1f", pictures_ / elapsed.count());
  text_ = text;
  ++textVersion_;
  since_ = now;
  pictures_ = 0;
}

}  // namespace platform::driver::saver
