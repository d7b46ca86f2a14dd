#include "figure_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ring.h"

namespace testing_support {
namespace {

const LONG kRing = RingSize();  // colours in the ring, the modulus of every index
constexpr BYTE kErased = 255;   // what an erased pel holds
constexpr double kFactor = 0.0349;
constexpr double kRibbonSpan = 180.0;
constexpr double kBandSpan = 360.0;

// A client: origin bottom-left, y up; pels outside it are dropped.
struct Canvas {
  LONG w, h;
  std::vector<BYTE> pels;  // top row first

  void Set(LONG x, LONG y, LONG colour) {
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    pels[static_cast<std::size_t>(h - 1 - y) * w + x] = static_cast<BYTE>(colour);
  }
  // Every pel of a horizontal or vertical line, both ends included (the figure draws no other).
  void Line(LONG x0, LONG y0, LONG x1, LONG y1, LONG colour) {
    if (x0 == x1) {
      for (LONG y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Set(x0, y, colour);
    } else if (y0 == y1) {
      for (LONG x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Set(x, y0, colour);
    } else {
      std::abort();
    }
  }
  // Every pel between the two corners, both included.
  void Box(LONG x0, LONG y0, LONG x1, LONG y1, LONG colour) {
    for (LONG y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
      for (LONG x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Set(x, y, colour);
    }
  }
};

// Remainders take the dividend's sign; a negative colour is wrapped into the ring.
LONG Ring(LONG v) {
  return ((v % kRing) + kRing) % kRing;
}

LONG Trunc(double v) {
  return static_cast<LONG>(std::trunc(v));
}

void Squares(Canvas& c, LONG x, LONG y, LONG n, bool forward) {
  for (LONG i = 0; i < n; ++i) {
    const LONG colour = forward ? i % kRing : (kRing - i % kRing) % kRing;
    c.Line(x - i, y - i, x - i, y + i, colour);  // left side, up
    c.Line(x - i, y + i, x + i, y + i, colour);  // top
    c.Line(x + i, y + i, x + i, y - i, colour);  // right side, down
    c.Line(x + i, y - i, x - i, y - i, colour);  // bottom, back
  }
}

void Ribbon(Canvas& c, LONG W, LONG H) {
  const LONG dy = H / 30, xl = W / 2 - W / 30, xr = W / 2 + W / 30;
  const double A = W / 5;
  for (LONG i = -(H / 10); i < H; ++i) {
    const double t = (i * kFactor) * (kRibbonSpan / H);
    const double a = std::cos(t) * A, b = std::sin(t) * A;
    const LONG colour = Ring(W / 10 + i);
    c.Box(Trunc(xl + a), i, Trunc(xr + b), i + dy, colour);
    c.Box(Trunc(xl - a), H - dy - i, Trunc(xr - b), H - i, colour);
  }
}

void Band(Canvas& c, LONG W, LONG H) {
  const LONG dx = W / 10, yl = H / 2 - H / 20, yh = H / 2 + H / 20;
  const double A = H / 3;
  for (LONG i = -(W / 10); i < W; ++i) {
    const double t = (i * kFactor) * (kBandSpan / W);
    const double v = std::cos(t) * A;
    c.Box(i, Trunc(yl + v), i + dx, Trunc(yh + v), Ring(W / 10 + i / 3));
    c.Box(W - dx - i, Trunc(yl - v), W - i, Trunc(yh - v), Ring(W / 10 + i / 2));
  }
}

}  // namespace

std::vector<BYTE> FigureIndices(LONG W, LONG H) {
  Canvas c{W, H, std::vector<BYTE>(static_cast<std::size_t>(W) * H, kErased)};
  const LONG m = std::min(W, H), M = std::max(W, H);
  Squares(c, W / 2, H / 2, M, false);
  Squares(c, W / 5, H / 5, m / 5, false);
  Squares(c, W - W / 5, H / 5, m / 5, true);
  Squares(c, W - W / 5, H - H / 5, m / 5, false);
  Squares(c, W / 5, H - H / 5, m / 5, true);
  Ribbon(c, W, H);
  Band(c, W, H);
  return c.pels;
}

}  // namespace testing_support
