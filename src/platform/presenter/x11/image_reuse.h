// When the X11 presenter's shared-memory image serves a client of a new size. A smaller client
// uses the image's top-left part, so that shrinking (and growing back) reuses the memory the
// server has already attached; the image is made anew only to grow, or when it would be more
// than four times the client's area.
#pragma once

namespace platform::presenter::x11 {

constexpr bool ImageServes(int imageWidth, int imageHeight, int width, int height) {
  const long area = static_cast<long>(imageWidth) * imageHeight;
  return imageWidth >= width && imageHeight >= height &&
         area <= 4L * static_cast<long>(width) * height;
}

}  // namespace platform::presenter::x11
