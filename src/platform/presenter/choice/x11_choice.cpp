#include "presenter/choice/x11_choice.h"

#include "presenter/choice/presenter_choice.h"
#include "presenter/gl/gl_x11_presenter.h"
#include "presenter/x11/x11_presenter.h"

namespace platform::presenter {

std::unique_ptr<Presenter> ChooseX11Presenter(Display* display, Window window,
                                              PixelSource& client) {
  return ChoosePresenter(
      PresenterChoiceFromEnvironment(),
      [display, window, &client](bool takeSoftware, gl::Attempt* attempt) {
        return MakeGlX11Presenter(display, window, client, takeSoftware, attempt);
      },
      [display, window, &client] { return MakeX11Presenter(display, window, client); });
}

}  // namespace platform::presenter
