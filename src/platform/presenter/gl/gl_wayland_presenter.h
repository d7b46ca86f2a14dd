// Presenting through OpenGL ES where it pays: the GPU looks the client's indices up in its 256
// colours, so that a picture costs the CPU about 1 KiB of upload instead of the whole client's
// pels. Taken where HUEWHIRL_PRESENTER says so (auto: only on a hardware renderer; gl: on any;
// shm: never); the choice goes to the debug log (G_MESSAGES_DEBUG=Huewhirl).
//
// Should GL fail once it presents (the context lost, a texture's memory), the presenter says so
// on stderr and gives way: the presenter giveWay makes (shared memory) takes its place, at the
// place and in the state the GL one had, and presents at once.
//
// This maker: GL on a subsurface of the client area, paced by the compositor's frame callbacks.
#pragma once

#include <wayland-client.h>

#include <memory>

#include "presenter/gl/giving_way.h"
#include "presenter/presenter.h"
#include "presenter/wayland_scale_watch.h"

namespace platform::presenter {

// Null when shared memory is the choice (said as MakeGlX11Presenter says it), or the compositor
// has no sub-surfaces. rescaled as for MakeWaylandPresenter.
std::unique_ptr<Presenter> MakeGlWaylandPresenter(wl_display* display, wl_compositor* compositor,
                                                  wl_surface* parent, PixelSource& client,
                                                  Rescaled rescaled, GiveWay giveWay);

}  // namespace platform::presenter
