// The presenters of an X window, best first, as every driver on X11 takes them (the GTK frame's
// drawing area, the display hack's window): GL where it pays, else shared memory
// (presenter_choice.h says the rules, presenter_list.h walks them).
#pragma once

#include <X11/Xlib.h>

#include "presenter/choice/presenter_list.h"

namespace platform::presenter {

PresenterList X11Presenters(Display* display, Window window, PixelSource& client);

}  // namespace platform::presenter
