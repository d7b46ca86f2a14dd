// The presenters of a Wayland surface, best first, as every driver on Wayland takes them (the GTK
// frame's toplevel, a layer surface): a subsurface over the client's place on it, filled by GL
// where it pays, else from shared memory (presenter_choice.h says the rules, presenter_list.h
// walks them).
#pragma once

#include <wayland-client.h>

#include <functional>

#include "presenter/choice/presenter_list.h"
#include "presenter/wayland_surface/scale_watch.h"

namespace platform::presenter {

// The surface the presenter's subsurface goes on, and who commits it.
struct WaylandParent {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_surface* surface = nullptr;
  // Called once a presenter's subsurface is made (the chosen one's, and later its fall-back's):
  // it appears with the parent's next commit, which the caller then brings about (GTK: a redraw
  // of the window). May be empty when the caller commits anyway.
  std::function<void()> commitParent;
  // Hears the scale the subsurface is shown at, and each change (WaylandScaleWatch); the
  // client's size in device pels follows from it. May be empty.
  ScaleHearing rescaled;
};

PresenterList WaylandPresenters(const WaylandParent& parent, PixelSource& client);

}  // namespace platform::presenter
