/*
 * Lists GL before shared memory for an X window, each a closure that makes its presenter when the
 * walker reaches it. The closures hold the display pointer, the window id and a reference to
 * client, so all three have to stay valid as long as the walker.
 */
#include "presenter/choice/x11_choice.h"

#include "presenter/choice/presenter_choice.h"
#include "presenter/gl/gl_x11_presenter.h"
#include "presenter/x11/x11_presenter.h"

namespace platform::presenter {

PresenterList X11Presenters(Display* display, Window window, PixelSource& client) {
  return {
      GlCandidate([display, window, &client](bool takeSoftware, gl::Attempt* attempt) {
        return MakeGlX11Presenter(display, window, client, takeSoftware, attempt);
      }),
      ShmCandidate([display, window, &client](Attempt* attempt) {
        auto made = MakeX11Presenter(display, window, client);
        if (!made) attempt->detail = "the X server has no shared-memory extension (MIT-SHM)";
        return made;
      }),
  };
}

}  // namespace platform::presenter
