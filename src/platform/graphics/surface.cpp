#include "graphics/surface.h"

#include <new>

namespace platform::graphics {

bool Surface::Reset(LONG newWidth, LONG newHeight) {
  try {
    pels.assign(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight),
                kWindowColorIndex);
  } catch (const std::bad_alloc&) {
    pels.clear();
    pels.shrink_to_fit();
    width = height = 0;
    return false;
  }
  width = newWidth;
  height = newHeight;
  return true;
}

}  // namespace platform::graphics
