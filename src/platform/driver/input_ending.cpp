#include "driver/input_ending.h"

namespace platform::driver {

void InputEnding::Entered(double x, double y) {
  // Where it rests from now on; a pointer that left and came back starts afresh.
  seen_ = true;
  x_ = x;
  y_ = y;
}

bool InputEnding::MovedTo(double x, double y) {
  if (!seen_) {
    Entered(x, y);
    return ended_;
  }
  const double dx = x - x_;
  const double dy = y - y_;
  if (dx * dx + dy * dy > kRestingPels * kRestingPels) ended_ = true;
  return ended_;
}

}  // namespace platform::driver
