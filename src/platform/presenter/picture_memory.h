// Memory for a client's picture at a new size (its index surface, a shared-memory image, a
// compositor's buffer) may not be there: the window then goes on without a picture at that size,
// says so once on stderr, and shows the figure again at the next size that fits.
#pragma once

#include "platform/types.h"

namespace platform::presenter {

class PictureMemoryNote {
 public:
  // One line on stderr naming the size and why, unless this size was the last one said.
  void Failed(LONG width, LONG height, const char* why);
  // Whether the last failure, not yet followed by a fit, was at this size: a caller need not try
  // that size again on every tick.
  bool FailedAt(LONG width, LONG height) const {
    return failed_ && width == width_ && height == height_;
  }
  // A picture fits again: a later failure is said, even at the same size.
  void Fitted() { failed_ = false; }

 private:
  bool failed_ = false;
  LONG width_ = 0;
  LONG height_ = 0;
};

}  // namespace platform::presenter
