// The presenter for an X window, as every driver on X11 takes it (the GTK frame's drawing area,
// the display hack's window): GL where it pays, else shared memory; a GL one that fails later
// falls back to shared memory, with one line on stderr (presenter_choice.h says the rules).
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter {

// Null when neither can be had (the server has no shared-memory extension); one that cannot
// show the window fails (Presenter::Failed), and the driver then shows the client some other way
// or not at all.
std::unique_ptr<Presenter> ChooseX11Presenter(Display* display, Window window, PixelSource& client);

}  // namespace platform::presenter
