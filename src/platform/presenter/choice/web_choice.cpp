/*
 * Lists WebGL before the 2D canvas and turns two query values into the order the walker follows.
 * WebGL alone is marked as news: its failing once it presents is said on stderr.
 */
#include "presenter/choice/web_choice.h"

#include <string>

#include "common/message_line.h"
#include "presenter/canvas/canvas_presenter.h"
#include "presenter/webgl/webgl_presenter.h"

namespace platform::presenter {

PresenterList WebPresenters(PixelSource& client) {
  return {
      {"webgl", "WebGL", true,
       [&client](Attempt* attempt) { return webgl::MakeWebGlPresenter(client, attempt); }},
      {"canvas", "the 2D canvas", false,
       [&client](Attempt* attempt) {
         auto made = canvas::MakeCanvasPresenter(client);
         if (!made) attempt->detail = "the page gives no 2D canvas context";
         return made;
       }},
  };
}

WalkOrder WebWalkOrder(const char* presenter, const char* faults) {
  WalkOrder order;
  order.why = "auto";
  // Null becomes the empty string, which like auto leaves startAt empty and is not reported.
  // Asking for canvas makes the walk begin at the second candidate, so WebGL is not tried.
  const std::string asked = presenter != nullptr ? presenter : "";
  if (asked == "webgl" || asked == "canvas") {
    order.startAt = asked;
    order.why = "?presenter=" + asked;
  } else if (!asked.empty() && asked != "auto") {
    WriteMessageLine("?presenter=" + Quote(asked) +
                     " is none of auto, webgl, canvas: choosing automatically");
  }
  order.faults = ParsePresenterFaults(faults);
  return order;
}

}  // namespace platform::presenter
