/*
 * Works out in plain integers, without any state, the scale a surface is drawn at and the sizes
 * and positions that follow from it. An output's facts, its mode filtered by HearMode, go through
 * OutputScale to Choose, which ranks them against the compositor's preferred scale and the
 * previous choice. The chosen 120ths then feed DevicePels and the whole-pel helpers, while Show
 * decides for a finished buffer how it goes on the surface.
 */
#include "presenter/wayland_surface/scale.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <numeric>

namespace platform::presenter::wayland_scale {

int DevicePels(int logical, int scale120) {
  const long long scaled = static_cast<long long>(logical) * scale120;
  const long long half = kDenominator / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kDenominator
                                      : -((-scaled + half) / kDenominator));
}

int WholePelStep(int scale120) {
  if (scale120 <= 0) return 1;
  // At 150 (1.25) the gcd with 120 is 30, so the step is 4: 4 logical pels are exactly 5 device
  // pels.
  return kDenominator / std::gcd(scale120, kDenominator);
}

int OnWholePel(int logical, int scale120) {
  const int step = WholePelStep(scale120);
  // Division truncates towards zero, so negatives are rounded up in magnitude to get the floor:
  // with step 2, -3 gives -4 here and -2 as the result.
  const int below = logical >= 0 ? logical / step * step : -((-logical + step - 1) / step * step);
  return below == logical ? logical : below + step;
}

int OnWholePelBelow(int logical, int scale120) {
  // Starting step - 1 lower turns "at or after" into "at or before": at 180, 479 becomes 478 and
  // stays there.
  return OnWholePel(logical - WholePelStep(scale120) + 1, scale120);
}

void HearMode(OutputFacts& output, uint32_t flags, int width, int height) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  output.modeWidth = width;
  output.modeHeight = height;
}

Chosen OutputScale(const OutputFacts& output) {
  const int integer = std::max(output.integer, 1);
  const int mode = output.turned ? output.modeHeight : output.modeWidth;
  if (output.logicalWidth > 0 && mode > 0 && mode % output.logicalWidth != 0) {
    // The nearest 120th: what the compositor itself has in mind is a ratio of whole pels.
    const long long scaled = static_cast<long long>(mode) * kDenominator;
    // A mode 2560 wide over 1707 logical pels gives 308053 / 1707, so 180.
    const int scale120 = static_cast<int>((scaled + output.logicalWidth / 2) / output.logicalWidth);
    return {scale120, Source::kOutputSize};
  }
  return {integer * kDenominator, Source::kInteger};
}

Chosen Choose(int preferred120, const std::vector<OutputFacts>& entered,
              const std::vector<OutputFacts>& all, Chosen previous) {
  if (preferred120 > 0) return {preferred120, Source::kFractional};
  Chosen best;
  for (const OutputFacts& output : entered) {
    const Chosen scale = OutputScale(output);
    if (scale.scale120 > best.scale120) best = scale;
  }
  if (best.source != Source::kNone) return best;
  if (previous.source != Source::kNone) return previous;
  if (all.empty()) return best;
  const Chosen first = OutputScale(all.front());
  for (const OutputFacts& output : all) {
    // Before any output is entered, differing scales leave the choice open instead of guessing
    // one.
    if (OutputScale(output).scale120 != first.scale120) return {};
  }
  return first;
}

Shown Show(int bufferWidth, int bufferHeight, const Fitted& fitted, bool viewported) {
  if (viewported && bufferWidth == fitted.width && bufferHeight == fitted.height) {
    return {1, fitted.logicalWidth, fitted.logicalHeight, fitted.logicalWidth,
            fitted.logicalHeight};
  }
  int scale = std::max(fitted.scale, 1);
  while (scale > 1 && (bufferWidth % scale != 0 || bufferHeight % scale != 0)) --scale;
  return {scale, -1, -1, bufferWidth / scale, bufferHeight / scale};
}

const char* SourceName(Source source) {
  switch (source) {
    case Source::kFractional:
      return "fractional-scale";
    case Source::kOutputSize:
      return "xdg-output";
    case Source::kInteger:
      return "integer";
    case Source::kNone:
      break;
  }
  return "none";
}

}  // namespace platform::presenter::wayland_scale
