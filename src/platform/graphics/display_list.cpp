/*
 * Orders two opposite corners into a Box: (5,2) and (1,9) give 1, 2, 5, 9.
 */
#include <algorithm>

#include "graphics/raster.h"

namespace platform::graphics {

Box BoxOf(POINTL a, POINTL b, BYTE color) {
  return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), color};
}

}  // namespace platform::graphics
