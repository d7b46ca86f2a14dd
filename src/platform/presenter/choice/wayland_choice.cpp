#include "presenter/choice/wayland_choice.h"

#include "presenter/choice/presenter_choice.h"
#include "presenter/gl/gl_wayland_presenter.h"
#include "presenter/wayland/wayland_presenter.h"

namespace platform::presenter {
namespace {

std::unique_ptr<Presenter> Made(std::unique_ptr<Presenter> made, const WaylandParent& parent) {
  if (made && parent.commitParent) parent.commitParent();
  return made;
}

}  // namespace

std::unique_ptr<Presenter> ChooseWaylandPresenter(const WaylandParent& parent,
                                                  PixelSource& client) {
  return ChoosePresenter(
      PresenterChoiceFromEnvironment(),
      [parent, &client](bool takeSoftware, gl::Attempt* attempt) {
        return Made(MakeGlWaylandPresenter(parent.display, parent.compositor, parent.surface,
                                           client, parent.rescaled, takeSoftware, attempt),
                    parent);
      },
      [parent, &client] {
        return Made(MakeWaylandPresenter(parent.display, parent.compositor, parent.surface, client,
                                         parent.rescaled),
                    parent);
      });
}

}  // namespace platform::presenter
