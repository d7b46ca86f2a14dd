// Presenting through OpenGL ES: the GPU looks the client's indices up in its 256 colours, so that
// a picture costs the CPU about 1 KiB of upload instead of the whole client's pels. Whether it
// pays is the choice's (presenter/choice), which makes it through this maker. Should GL fail once
// it presents (the context lost, a texture's memory), the presenter fails
// (Presenter::Fail), for the next one of the list to take over.
//
// This maker: GL on a subsurface of the client area, paced by the compositor's frame callbacks.
#pragma once

#include <wayland-client.h>

#include <memory>

#include "presenter/gl/gl_presenter.h"
#include "presenter/presenter.h"
#include "presenter/wayland_surface/scale_watch.h"

namespace platform::presenter {

// A GL presenter on a subsurface of parent, taking a software renderer only when told; null
// with *attempt saying why not (GL, or the compositor has no sub-surfaces). No surface is made
// before EGL said yes. rescaled as for MakeWaylandPresenter.
std::unique_ptr<Presenter> MakeGlWaylandPresenter(wl_display* display, wl_compositor* compositor,
                                                  wl_surface* parent, PixelSource& client,
                                                  ScaleHearing rescaled, bool takeSoftware,
                                                  gl::Attempt* attempt);

}  // namespace platform::presenter
