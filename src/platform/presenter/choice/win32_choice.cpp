/*
 * Offers the DIB section as the single candidate and a walk order that leaves startAt empty, so
 * the walk begins there and reads only the faults from the environment.
 */
#include "presenter/choice/win32_choice.h"

#include <cstdlib>

#include "presenter/win32/win32_presenter.h"

namespace platform::presenter {

PresenterList Win32Presenters(void* window, PixelSource& client) {
  return {
      {"dib", "a DIB section", false,
       [window, &client](Attempt*) { return MakeDibPresenter(window, client); }},
  };
}

WalkOrder Win32WalkOrder() {
  WalkOrder order;
  order.why = "auto";
  order.faults = ParsePresenterFaults(std::getenv("HUEWHIRL_PRESENTER_FAULT"));
  return order;
}

}  // namespace platform::presenter
