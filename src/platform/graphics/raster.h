// Rasterizing a presentation space's buffered drawing into an index surface.
#pragma once

#include <span>
#include <vector>

#include "platform/types.h"

namespace platform::graphics {

// Every pel (x, y) with x0 <= x <= x1 and y0 <= y <= y1 takes the colour; y grows upward.
struct Box {
  LONG x0, y0, x1, y1;
  BYTE color;
};

// Boxes in drawing order; lines are recorded as the boxes that cover their pels.
class DisplayList {
 public:
  // Corners in any order.
  void AddBox(POINTL a, POINTL b, BYTE color);
  // Both ends included, any direction.
  void AddLine(POINTL from, POINTL to, BYTE color);

  bool empty() const { return boxes_.empty(); }
  std::size_t size() const { return boxes_.size(); }
  std::span<const Box> boxes() const { return boxes_; }
  void clear() { boxes_.clear(); }

 private:
  std::vector<Box> boxes_;
};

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
