#include "figure/squares.h"

#include "palette/color_ring.h"
#include "platform/graphics.h"

namespace {

// The outline of half-size i about (x, y): one move and four lines, anticlockwise from the
// bottom-left corner.
void DrawSquare(HPS ps, LONG x, LONG y, LONG i) {
  POINTL point;

  point.x = x - i;
  point.y = y - i;
  GpiMove(ps, &point);
  point.y = y + i;
  GpiLine(ps, &point);
  point.x = x + i;
  GpiLine(ps, &point);
  point.y = y - i;
  GpiLine(ps, &point);
  point.x = x - i;
  GpiLine(ps, &point);
}

}  // namespace

void DrawSquaresForward(HPS ps, LONG x, LONG y, LONG n) {
  for (LONG i = 0; i < n; i++) {
    GpiSetColor(ps, i % colorCount);
    DrawSquare(ps, x, y, i);
  }
}

void DrawSquaresReverse(HPS ps, LONG x, LONG y, LONG n) {
  for (LONG i = 0; i < n; i++) {
    GpiSetColor(ps, (colorCount - i % colorCount) % colorCount);
    DrawSquare(ps, x, y, i);
  }
}
