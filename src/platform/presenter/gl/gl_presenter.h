// What the GL makers (gl_x11_presenter.h, gl_wayland_presenter.h) tell the choice of what they
// made of a window, and what the choice may load for them ahead of the first.
#pragma once

#include <string>

namespace platform::presenter::gl {

struct Attempt {
  enum class Outcome {
    kMade,      // a GL presenter on the window
    kSoftware,  // none: GL renders in software here, and software was not asked for
    kFailed,    // none: no EGL, or no config, context or surface for the window
  };
  Outcome outcome = Outcome::kFailed;
  std::string detail;     // made: the renderer's name (GL_RENDERER); else why not
  bool software = false;  // made on a software rasterizer (which only HUEWHIRL_PRESENTER=gl takes)
  bool hardware = false;  // failed on a renderer known to be hardware: worth saying
};

// Loads EGL's vendor libraries (not their drivers), as the first look at EGL's client extensions
// does, which the makers' look at the devices then finds done: from any thread, to have it done
// while the first window is being made.
void LoadVendors();

}  // namespace platform::presenter::gl
