// Rasterizing a presentation space's buffered drawing into an index surface.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "platform/types.h"

namespace platform::graphics {

// Every pel (x, y) with x0 <= x <= x1 and y0 <= y <= y1 takes the colour; y grows upward.
struct Box {
  LONG x0, y0, x1, y1;
  BYTE color;
};

// The box with corners a and b, in any order.
inline Box BoxOf(POINTL a, POINTL b, BYTE color) {
  return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), color};
}

// The boxes that cover a line's pels, both ends included, in any direction, each given to
// emit(const Box&) in order: Bresenham's runs along the line's major axis.
template <typename Emit>
void LineBoxes(POINTL from, POINTL to, BYTE color, Emit&& emit);

// Boxes in drawing order; lines are recorded as the boxes that cover their pels.
class DisplayList {
 public:
  // Throws std::bad_alloc, adding nothing, when memory for it runs out; the list keeps the room
  // it has when it is cleared.
  void Add(const Box& box) { boxes_.push_back(box); }

  bool empty() const { return boxes_.empty(); }
  std::size_t size() const { return boxes_.size(); }
  std::span<const Box> boxes() const { return boxes_; }
  void clear() { boxes_.clear(); }

 private:
  std::vector<Box> boxes_;
};

template <typename Emit>
void LineBoxes(POINTL from, POINTL to, BYTE color, Emit&& emit) {
  if (from.x == to.x || from.y == to.y) {
    emit(BoxOf(from, to, color));
    return;
  }
  const long dx = to.x > from.x ? long{to.x} - from.x : long{from.x} - to.x;
  const long dy = to.y > from.y ? long{to.y} - from.y : long{from.y} - to.y;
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
      emit(BoxOf(run_start, point, color));
      (shallow ? next.y : next.x) += shallow ? sy : sx;
      run_start = next;
    }
    point = next;
  }
  emit(BoxOf(run_start, point, color));
}

// Paints boxes in order onto width x height pels stored top row first, clipping silently.
void Rasterize(std::span<const Box> boxes, BYTE* pels, LONG width, LONG height);

// While one lives, every box that Rasterize paints on the thread that made it is also appended
// to it, so that tests and benchmarks can replay a real drawing pass. Recordings nest; the
// innermost one receives the boxes.
class RasterRecording {
 public:
  RasterRecording();
  ~RasterRecording();
  RasterRecording(const RasterRecording&) = delete;
  RasterRecording& operator=(const RasterRecording&) = delete;

  std::span<const Box> boxes() const { return boxes_; }

 private:
  friend void Rasterize(std::span<const Box>, BYTE*, LONG, LONG);
  std::vector<Box> boxes_;
  RasterRecording* outer_;
};

}  // namespace platform::graphics
