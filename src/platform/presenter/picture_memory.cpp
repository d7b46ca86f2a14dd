/*
 * Reports a size whose picture memory failed and remembers it, so that repeated failures at that
 * size stay silent until Fitted or another size fails.
 */
#include "presenter/picture_memory.h"

#include <errno.h>

#include <cstdio>

namespace platform::presenter {

void PictureMemoryNote::Failed(LONG width, LONG height, const char* why) {
  if (FailedAt(width, height)) return;
  failed_ = true;
  width_ = width;
  height_ = height;
  std::fprintf(stderr, "%s: cannot allocate the picture for %ldx%ld: %s\n",
               program_invocation_short_name, static_cast<long>(width), static_cast<long>(height),
               why);
}

}  // namespace platform::presenter
