// Presenting through OpenGL ES: the GPU looks the client's indices up in its 256 colours, so that
// a picture costs the CPU about 1 KiB of upload instead of the whole client's pels. Whether it
// pays is the choice's (presenter/choice), which makes it through this maker. Should GL fail once
// it presents (the context lost, a texture's memory), the presenter fails
// (Presenter::Fail), for the next one of the list to take over.
//
// This maker: GL straight onto an X window (the GTK frame's drawing area, or a window someone
// else owns).
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "presenter/gl/gl_presenter.h"
#include "presenter/presenter.h"

namespace platform::presenter {

// A GL presenter on the window, taking a software renderer only when told; null with *attempt
// saying why not.
std::unique_ptr<Presenter> MakeGlX11Presenter(Display* display, Window window, PixelSource& client,
                                              bool takeSoftware, gl::Attempt* attempt);

}  // namespace platform::presenter
