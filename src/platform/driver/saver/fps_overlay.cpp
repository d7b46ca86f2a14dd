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

}  // namespace

FpsOverlay::FpsOverlay(PixelSource& client, Now now) : client_(client), now_(now) {}

int FpsOverlay::Scale(LONG width, LONG height) {
  return static_cast<int>(std::clamp<LONG>(std::min(width, height) / kPelsPerScale, 1, kMaxScale));
}

bool FpsOverlay::Expand(ULONG* out, std::size_t strideBytes, LONG width, LONG height, ULONG alpha) {
  if (!client_.Expand(out, strideBytes, width, height, alpha)) return false;
  Count();
  Draw(out, strideBytes, width, height, alpha);
  return true;
}

// The rate over the last second or more: the pictures after the window's first one, over the
// time since it.
void FpsOverlay::Count() {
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
  since_ = now;
  pictures_ = 0;
}

void FpsOverlay::Draw(ULONG* out, std::size_t strideBytes, LONG width, LONG height,
                      ULONG alpha) const {
  if (text_.empty() || width <= 0 || height <= 0) return;
  const int scale = Scale(width, height);
  const LONG margin = kMargin * scale;
  const LONG advance = (kGlyphWidth + 1) * scale;
  const LONG boxWidth = 2 * margin + static_cast<LONG>(text_.size()) * advance - scale;
  const LONG boxHeight = 2 * margin + kGlyphHeight * scale;
  // Bottom-left: the buffer's last rows. A picture smaller than the box shows what fits.
  const LONG top = std::max<LONG>(0, height - boxHeight);
  const LONG right = std::min(width, boxWidth);
  for (LONG y = top; y < height; ++y) {
    ULONG* row = reinterpret_cast<ULONG*>(reinterpret_cast<unsigned char*>(out) +
                                          static_cast<std::size_t>(y) * strideBytes);
    const LONG boxY = y - (height - boxHeight);  // 0 at the box's top row
    const int glyphRow = static_cast<int>((boxY - margin) / scale);
    const bool textRow = boxY >= margin && glyphRow < kGlyphHeight;
    for (LONG x = 0; x < right; ++x) {
      bool lit = false;
      if (textRow && x >= margin) {
        const LONG at = (x - margin) / advance;
        const int column = static_cast<int>((x - margin) % advance / scale);
        if (at < static_cast<LONG>(text_.size()) && column < kGlyphWidth) {
          lit = (GlyphRow(text_[static_cast<std::size_t>(at)], glyphRow) >>
                 (kGlyphWidth - 1 - column)) &
                1;
        }
      }
      row[x] = (lit ? kTextRgb : kBoxRgb) | alpha;
    }
  }
}

}  // namespace platform::driver::saver
