// A Win32 window's presenters, best first: the DIB section (every pel expanded and blitted 1:1),
// today the only one. The walk is the environment's, as on the desktop: HUEWHIRL_PRESENTER_FAULT
// puts in a fault (presenter_fault.h); HUEWHIRL_PRESENTER names none other here.
#pragma once

#include "presenter/choice/presenter_list.h"

namespace platform::presenter {

// window: the HWND whose client shows the pels.
PresenterList Win32Presenters(void* window, PixelSource& client);

WalkOrder Win32WalkOrder();

}  // namespace platform::presenter
