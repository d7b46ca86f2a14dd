// The web page's presenters, best first: WebGL where its renderer is hardware (the lookup in a
// shader, 1 KiB a tick), then the 2D canvas (every pel expanded and put). The page's query asks
// as the environment does on the desktop: ?presenter=webgl|canvas starts there (webgl then takes
// a software renderer too), ?presenter-fault=NAME:start|NAME:N puts in a fault (presenter_fault.h).
#pragma once

#include <string>

#include "presenter/choice/presenter_list.h"

namespace platform::presenter {

PresenterList WebPresenters(PixelSource& client);

// The walk the page's query asks for (null: not in the query). A presenter it does not know is
// auto, said once on stderr.
WalkOrder WebWalkOrder(const char* presenter, const char* faults);

}  // namespace platform::presenter
