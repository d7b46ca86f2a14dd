#include <algorithm>
#include <cstdlib>

#include "graphics/raster.h"

namespace platform::graphics {

void DisplayList::AddBox(POINTL a, POINTL b, BYTE color) {
  boxes_.push_back(
      Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), color});
}

void DisplayList::AddLine(POINTL from, POINTL to, BYTE color) {
  if (from.x == to.x || from.y == to.y) {
    AddBox(from, to, color);
    return;
  }
  // Bresenham, recorded as the runs of pels it sets along its major axis.
  const long dx = std::labs(long{to.x} - from.x);
  const long dy = std::labs(long{to.y} - from.y);
  const LONG sx = to.x > from.x ? 1 : -1;
  const LONG sy = to.y > from.y ? 1 : -1;
  const bool shallow = dx >= dy;
  const long major = shallow ? dx : dy;
  const long minor = shallow ? dy : dx;
  long error = major / 2;
  POINTL run_start = from;
  POINTL point = from;
  for (long step = 0; step < major; ++step) {
    POINTL next = point;
    (shallow ? next.x : next.y) += shallow ? sx : sy;
    error -= minor;
    if (error < 0) {
      error += major;
      AddBox(run_start, point, color);
      (shallow ? next.y : next.x) += shallow ? sy : sx;
      run_start = next;
    }
    point = next;
  }
  AddBox(run_start, point, color);
}

}  // namespace platform::graphics
