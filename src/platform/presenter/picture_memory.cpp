#include "presenter/picture_memory.h"

#include <cstdio>

#include "common/message_line.h"

namespace platform::presenter {

void PictureMemoryNote::Failed(LONG width, LONG height, const char* why) {
  if (FailedAt(width, height)) return;
  failed_ = true;
  width_ = width;
  height_ = height;
  // Memory is short: the line is made where it needs none.
  char line[128];
  std::snprintf(line, sizeof line, "cannot allocate the picture for %ldx%ld: %s",
                static_cast<long>(width), static_cast<long>(height), why);
  WriteMessageLine(line);
}

}  // namespace platform::presenter
