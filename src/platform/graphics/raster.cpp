#include "graphics/raster.h"

#include <algorithm>
#include <cstring>

namespace platform::graphics {

void Rasterize(std::span<const Box> boxes, BYTE* pels, LONG width, LONG height) {
  for (const Box& box : boxes) {
    const LONG x0 = std::max<LONG>(box.x0, 0);
    const LONG x1 = std::min<LONG>(box.x1, width - 1);
    const LONG y0 = std::max<LONG>(box.y0, 0);
    const LONG y1 = std::min<LONG>(box.y1, height - 1);
    if (x0 > x1 || y0 > y1) continue;
    for (LONG y = y0; y <= y1; ++y) {
      BYTE* row = pels + static_cast<std::size_t>(height - 1 - y) * width;
      std::memset(row + x0, box.color, static_cast<std::size_t>(x1 - x0 + 1));
    }
  }
}

}  // namespace platform::graphics
