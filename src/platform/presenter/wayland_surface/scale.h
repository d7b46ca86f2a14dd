// How many device pels a logical one is on Wayland, and what follows from it for the client: its
// size in device pels and a position on a whole device pel. Scales are counted in 120ths, as the
// fractional-scale protocol sends them (1.5 is 180).
//
// Which scale holds, best first: the compositor's preferred scale for the surface
// (wp_fractional_scale_v1); else the scale the output really has, its mode over its logical size
// (xdg-output), where that is no whole number; else the output's integer buffer scale. A
// compositor that scales by a fraction announces the next whole number as the output's scale
// and shrinks what it is given, so the integer alone would be drawn too large.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::presenter::wayland_scale {

constexpr int kDenominator = 120;

// Device pels for a logical length, rounded half away from zero, as the fractional-scale
// protocol says for a toplevel's buffer.
int DevicePels(int logical, int scale120);

// The step between logical positions that the scale maps to whole device pels: 1 at whole
// scales, 2 at 1.5, 4 at 1.25.
int WholePelStep(int scale120);
// The first logical position at or after logical that lies on a whole device pel.
int OnWholePel(int logical, int scale120);
// The last one at or before it: where the client's far edges go, so that it covers whole device
// pels (at 1.5 a client of 479 logical pels would cover 718.5, and a compositor resample it).
int OnWholePelBelow(int logical, int scale120);

// What an output says of its size.
struct OutputFacts {
  int modeWidth = 0;  // device pels, as the output's mode has them (before any rotation)
  int modeHeight = 0;
  bool turned = false;   // rotated by 90 or 270 degrees: the mode's sides are swapped
  int logicalWidth = 0;  // xdg-output's logical size, 0 until it was sent
  int logicalHeight = 0;
  int integer = 1;  // wl_output's scale
};

// One of wl_output's mode events, flags as sent. Only the mode flagged current is the output's
// size; an output lists the others it could have (the preferred one among them) before or after
// it, in any order. A later current mode (the output switched) replaces the earlier one.
void HearMode(OutputFacts& output, uint32_t flags, int width, int height);

enum class Source { kFractional, kOutputSize, kInteger, kNone };
struct Chosen {
  int scale120 = 0;  // 0 with kNone
  Source source = Source::kNone;
};

// The output's own scale in 120ths: its mode over its logical size where that is known and no
// whole number, else its integer scale.
Chosen OutputScale(const OutputFacts& output);
// The scale to draw at: preferred120 (0 when the compositor sent none); else the largest of the
// outputs the surface is on (entered); else, while it is on none, the previous choice (a surface
// moved to another output leaves the old one before it enters the new: nothing is shown
// meanwhile that another size would serve); else, before it was on any, the one all outputs
// share; kNone when none of that is known.
Chosen Choose(int preferred120, const std::vector<OutputFacts>& entered,
              const std::vector<OutputFacts>& all, Chosen previous);

const char* SourceName(Source source);

// The client as fitted: its size in device pels, the logical size they cover, and the integer
// scale that holds where no viewport shows them.
struct Fitted {
  int width = 0, height = 0;
  int logicalWidth = 0, logicalHeight = 0;
  int scale = 1;
};
// How a buffer goes on the client's surface: the buffer scale, the viewport's destination (-1
// for none: the surface is the buffer's size over its scale) and the logical size it covers.
struct Shown {
  int bufferScale = 0;
  int destinationWidth = -1, destinationHeight = -1;
  int surfaceWidth = 0, surfaceHeight = 0;
  bool operator==(const Shown&) const = default;
};
// A buffer of the fitted size through a viewport: buffer scale 1, the destination the logical
// size. Otherwise (no viewport, or a buffer drawn before its maker took the fitted size, as EGL
// may give the first one) at the largest buffer scale up to the fitted one that divides both its
// sides, which the compositor requires, and never stretched to the destination: an old picture
// stays its own size.
Shown Show(int bufferWidth, int bufferHeight, const Fitted& fitted, bool viewported);

}  // namespace platform::presenter::wayland_scale
