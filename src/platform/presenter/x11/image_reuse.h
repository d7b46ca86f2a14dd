// When the X11 presenter's shared-memory images serve a client of a new size, and which of them
// the next picture is written into.
#pragma once

namespace platform::presenter::x11 {

// A smaller client uses the image's top-left part, so that shrinking (and growing back) reuses
// the memory the server has already attached; the image is made anew only to grow, or when it
// would be more than four times the client's area.
constexpr bool ImageServes(int imageWidth, int imageHeight, int width, int height) {
  const long area = static_cast<long>(imageWidth) * imageHeight;
  return imageWidth >= width && imageHeight >= height &&
         area <= 4L * static_cast<long>(width) * height;
}

// The presenter writes a picture only into an image the server no longer reads, and never waits
// for the server while it has one: the image put last, else the other, made when first needed
// (a second segment only for a server that is still reading when the next picture is due).
// With both still read, the server is more than a picture behind and is waited for.
struct ImageState {
  bool exists = false;
  bool busy = false;  // the server may still read it
};
enum class NextImage { kLast, kOther, kMakeLast, kMakeOther, kWaitForServer };

constexpr NextImage ChooseImage(ImageState last, ImageState other) {
  if (last.exists && !last.busy) return NextImage::kLast;
  if (other.exists && !other.busy) return NextImage::kOther;
  if (!last.exists) return NextImage::kMakeLast;
  if (!other.exists) return NextImage::kMakeOther;
  return NextImage::kWaitForServer;
}

}  // namespace platform::presenter::x11
