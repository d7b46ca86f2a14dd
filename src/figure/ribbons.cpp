/*
 * Draws each wave as a run of overlapping filled boxes, one pel apart, so that later boxes leave
 * only a thin stripe of earlier ones showing. The stripes step through the ring's colours, which
 * palette animation then sets moving. Each box has a mirrored partner.
 */
#include "figure/ribbons.h"

#include <cmath>

#include "palette/color_ring.h"
#include "platform/graphics.h"

namespace {

// One curve's angle at step i of a window extent: (i * factor) * (span / extent).
struct CURVE {
  double factor;
  double span;
};

const CURVE ribbonCosine = {0.0349, 180.0};
const CURVE ribbonSine = {0.0349, 180.0};
const CURVE bandCosine = {0.0349, 360.0};

double CurveAngle(const CURVE& curve, LONG i, LONG extent) {
  // In radians: 0.0349 * 180 is about 6.28, so the ribbon makes one turn over the height and the
  // band two over the width.
  return (i * curve.factor) * (curve.span / extent);
}

// Tall windows make the ribbon's first colours negative; wrap them into the ring.
LONG RingColor(LONG value) {
  // The % operator keeps the sign: -190 % 147 is -43, and adding 147 gives 104.
  return ((value % colorCount) + colorCount) % colorCount;
}

void DrawBoxAt(HPS ps, LONG x0, LONG y0, LONG x1, LONG y1) {
  POINTL point;

  point.x = x0;
  point.y = y0;
  GpiMove(ps, &point);
  point.x = x1;
  point.y = y1;
  GpiBox(ps, DRO_FILL, &point, 0, 0);
}

}  // namespace

void DrawRibbon(HPS ps, LONG W, LONG H) {
  LONG dy = H / 30;
  LONG xl = W / 2 - W / 30;
  LONG xr = W / 2 + W / 30;
  double amplitude = W / 5;

  for (LONG i = -(H / 10); i < H; i++) {
    double a = cos(CurveAngle(ribbonCosine, i, H)) * amplitude;
    double b = sin(CurveAngle(ribbonSine, i, H)) * amplitude;

    GpiSetColor(ps, RingColor(W / 10 + i));
    DrawBoxAt(ps, (LONG)(xl + a), i, (LONG)(xr + b), i + dy);
    DrawBoxAt(ps, (LONG)(xl - a), H - dy - i, (LONG)(xr - b), H - i);
  }
}

void DrawBand(HPS ps, LONG W, LONG H) {
  LONG dx = W / 10;
  LONG yl = H / 2 - H / 20;
  LONG yh = H / 2 + H / 20;
  double amplitude = H / 3;

  for (LONG i = -(W / 10); i < W; i++) {
    double c = cos(CurveAngle(bandCosine, i, W)) * amplitude;

    // Never negative: at W = 600 the first i is -60, giving 60 - 20 = 40.
    GpiSetColor(ps, (W / 10 + i / 3) % colorCount);
    DrawBoxAt(ps, i, (LONG)(yl + c), i + dx, (LONG)(yh + c));
    GpiSetColor(ps, (W / 10 + i / 2) % colorCount);
    DrawBoxAt(ps, W - dx - i, (LONG)(yl - c), W - i, (LONG)(yh - c));
  }
}
