// Presenting on Wayland without a toolkit's paint cycle: a subsurface over the client area, fed
// from a few shared-memory buffers that the presenter owns and reuses, paced by the compositor's
// frame callbacks. A picture is made only when the compositor will show it; every new picture
// asked for while one is on its way is folded into the next. While the compositor sends no
// callbacks (nothing of the window is shown) nothing is expanded.
//
// Plain libwayland-client. The presenter's objects live on the display's default queue, so
// whoever dispatches it (the toolkit) delivers their events, on the presenter's thread.
#pragma once

#include <wayland-client.h>

#include <memory>

#include "presenter/presenter.h"
#include "presenter/wayland_surface/scale_watch.h"

namespace platform::presenter {

// A subsurface of parent over the client area (its place from Presenter::Fit: the position in
// logical pels takes effect with the parent's next commit). Null when the compositor lacks
// what is needed (sub-surfaces, shared memory). rescaled hears the scale the subsurface is shown
// at, and each change of it; the client's device size follows from it.
std::unique_ptr<Presenter> MakeWaylandPresenter(wl_display* display, wl_compositor* compositor,
                                                wl_surface* parent, PixelSource& client,
                                                ScaleHearing rescaled);

}  // namespace platform::presenter
