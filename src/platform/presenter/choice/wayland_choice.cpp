/*
 * Lists two candidates for a Wayland surface, GL before shared memory, each a closure that makes
 * its presenter when the walker reaches it. Both pass the result through one helper, so a
 * presenter that was made brings about the parent's commit and a failed make does not.
 */
#include "presenter/choice/wayland_choice.h"

#include "presenter/choice/presenter_choice.h"
#include "presenter/gl/gl_wayland_presenter.h"
#include "presenter/wayland/wayland_presenter.h"

namespace platform::presenter {
namespace {

// A new subsurface appears with the parent's next commit.
std::unique_ptr<Presenter> Committed(std::unique_ptr<Presenter> made, const WaylandParent& parent) {
  if (made && parent.commitParent) parent.commitParent();
  return made;
}

}  // namespace

PresenterList WaylandPresenters(const WaylandParent& parent, PixelSource& client) {
  // The closures run after this call has returned: parent is captured by copy, but client by
  // reference, so it has to outlive the list and the walker.
  return {
      GlCandidate([parent, &client](bool takeSoftware, gl::Attempt* attempt) {
        return Committed(MakeGlWaylandPresenter(parent.display, parent.compositor, parent.surface,
                                                client, parent.rescaled, takeSoftware, attempt),
                         parent);
      }),
      ShmCandidate([parent, &client](Attempt* attempt) {
        auto made = Committed(MakeWaylandPresenter(parent.display, parent.compositor,
                                                   parent.surface, client, parent.rescaled),
                              parent);
        if (!made) attempt->detail = "the compositor has no sub-surfaces or no shared memory";
        return made;
      }),
  };
}

}  // namespace platform::presenter
