#include "presenter/pel_expansion.h"

#include <algorithm>

#include "graphics/expand.h"

namespace platform::presenter {
namespace {

ULONG InLayout(ULONG rgb, PelLayout layout) {
  if (layout == PelLayout::kXrgb) return rgb;
  return (rgb & 0x0000FF00u) | ((rgb & 0xFFu) << 16) | ((rgb >> 16) & 0xFFu);
}

}  // namespace

bool PelExpansion::Expand(const driver::PixelSource& client, ULONG* out, std::size_t strideBytes,
                          LONG width, LONG height, ULONG alpha, PelLayout layout) {
  const ULONG background = InLayout(client.BlankRgb(), layout) | alpha;
  return client.Lend([&](const driver::Pels& pels) {
    if (!made_ || paletteVersion_ != pels.paletteVersion || alpha_ != alpha || layout_ != layout) {
      palette_ = *pels.palette;
      for (ULONG& colour : palette_) colour = InLayout(colour, layout) | alpha;
      paletteVersion_ = pels.paletteVersion;
      alpha_ = alpha;
      layout_ = layout;
      made_ = true;
    }
    if (width <= 0 || height <= 0) return;
    // Rows are matched bottom-up, as the client's origin is its bottom-left corner: the output's
    // top rows beyond the client, then the client's bottom rows, each with the blank colour right
    // of the client's columns.
    const LONG above = std::max<LONG>(height - pels.height, 0);
    const LONG rows = height - above;
    const LONG columns = std::min(width, pels.width);
    auto* first = reinterpret_cast<ULONG*>(reinterpret_cast<BYTE*>(out) + above * strideBytes);
    graphics::Fill(background, out, strideBytes, width, above);
    graphics::Expand({&palette_,
                      pels.indices + static_cast<std::size_t>(pels.height - rows) * pels.stride,
                      pels.stride, first, strideBytes, static_cast<std::size_t>(columns),
                      static_cast<std::size_t>(rows)});
    if (columns < width) {
      graphics::Fill(background, first + columns, strideBytes, width - columns, rows);
    }
  });
}

}  // namespace platform::presenter
