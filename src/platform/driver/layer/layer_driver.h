// The display driver of one output's process of the display hack on Wayland: one layer surface
// (wlr-layer-shell) covering that output, the client alone, anchored to every edge, over what
// other surfaces reserve (exclusive zone -1). On the overlay layer it takes the keyboard and ends
// at the first input (driver/input_ending.h), a screen saver; on the background layer it takes
// none, a live wallpaper. No title, menu or box.
//
// Plain libwayland-client and nothing of a toolkit: an output's process holds what its output
// needs, the surface, the presenter's buffers (presenter/choice/wayland_choice.h: a subsurface
// over the layer surface) and the input that ends an overlay. The layer surface itself shows
// one pel of the client's blank colour, stretched over the output by a viewport where the
// compositor has them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "driver/driver.h"
#include "driver/input_ending.h"

namespace platform::driver::layer {

// Why a layer frame closes by itself.
enum class LayerEnd {
  Input,       // the user did something (overlay only)
  OutputGone,  // its output was unplugged, or was not there when it started
};

struct LayerSpec {
  bool overlay = true;  // the overlay layer, ended by input; else the background, until closed
  std::string output;   // the output's name (driver/wayland_output_names.h)
  // Hears why, once, before the frame reports its close.
  std::function<void(LayerEnd)> ending;
  // When set, hears that the display cannot be opened, in place of the line on stderr.
  std::function<void()> cannotOpen;
};

// What the seat tells the overlay, as its listeners hand it on.
enum class SeatEvent {
  kEnter,   // the pointer came onto the surface at x, y (it may have rested there all along)
  kMotion,  // the pointer is at x, y
  kButtonPress,
  kButtonRelease,
  kAxis,  // the wheel
  kKeyPress,
  kKeyRelease,
  kTouchDown,
};
// The driver's input seam: whether the event, after those before it, ends an overlay.
bool InputEndsOverlay(InputEnding& ending, SeatEvent event, double x = 0, double y = 0);

// Connects to the compositor WAYLAND_DISPLAY names; when that fails, or it has no layer shell,
// says why on stderr and reports no palette manager, so that the program refuses to run. A
// compositor that goes away later ends the process (driver/display_lost.h).
std::unique_ptr<Driver> MakeLayerDriver(LayerSpec spec);

}  // namespace platform::driver::layer
