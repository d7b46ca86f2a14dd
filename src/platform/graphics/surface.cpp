#include "graphics/surface.h"

#include <new>
#include <stdexcept>

namespace platform::graphics {

bool Surface::Reset(LONG newWidth, LONG newHeight) {
  auto empty = [&] {
    pels.clear();
    pels.shrink_to_fit();
    width = height = 0;
    return false;
  };
  // A client is at most 16 bits each way; anything larger is a caller's fault, refused before
  // an allocation that a sanitizer's allocator would not survive.
  if (newWidth < 0 || newHeight < 0 || newWidth > kMaxSide || newHeight > kMaxSide) return empty();
  const std::size_t count =
      static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight);
  // No pels hold no memory: what an empty surface keeps may be what a new size needs.
  if (count == 0) {
    empty();
    width = newWidth;
    height = newHeight;
    return true;
  }
  try {
    pels.assign(count, kWindowColorIndex);
  } catch (const std::bad_alloc&) {
    return empty();
  } catch (const std::length_error&) {
    return empty();
  }
  width = newWidth;
  height = newHeight;
  return true;
}

}  // namespace platform::graphics
