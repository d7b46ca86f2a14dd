// What the GL makers (gl_x11_presenter.h, gl_wayland_presenter.h) tell the choice of what they
// made of a window, and what the choice may load for them ahead of the first.
#pragma once

#include "presenter/presenter.h"

namespace platform::presenter::gl {

// What the GL makers say of the window: made, declined as software, or failed.
using Attempt = presenter::Attempt;

// Loads EGL's vendor libraries (not their drivers), as the first look at EGL's client extensions
// does, which the makers' look at the devices then finds done: from any thread, to have it done
// while the first window is being made.
void LoadVendors();

}  // namespace platform::presenter::gl
