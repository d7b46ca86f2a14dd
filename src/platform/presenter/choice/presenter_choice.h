// What HUEWHIRL_PRESENTER=auto|gl|shm asks of the walk (presenter_list.h), and the candidates
// every system lists the same way: GL where it pays (a hardware renderer; gl takes a software GL
// too) and shared memory. The walk's steps go to the debug log (G_MESSAGES_DEBUG=Huewhirl); a
// failure of GL to stderr where GL was asked for, and always when GL fails once it presents.
#pragma once

#include <functional>
#include <memory>

#include "presenter/choice/presenter_list.h"
#include "presenter/gl/gl_presenter.h"
#include "presenter/presenter.h"

namespace platform::presenter {

enum class PresenterChoice { kAuto, kGl, kShm };

// The choice a value of HUEWHIRL_PRESENTER names: auto when unset or empty. False, leaving
// *choice alone, for any other value.
bool ParsePresenterChoice(const char* value, PresenterChoice* choice);

// HUEWHIRL_PRESENTER as the program takes it; a value it does not know is auto, said once on
// stderr.
PresenterChoice PresenterChoiceFromEnvironment();

// Loads what the choice will ask the system, from any thread, while the first window is being
// made: EGL's vendors, unless HUEWHIRL_PRESENTER=shm (the choice says what it makes of a value
// it does not know; this keeps quiet).
void PrepareChoice();

// GL on the window, made by make (taking a software renderer only when told); its failures are
// news.
Candidate GlCandidate(
    std::function<std::unique_ptr<Presenter>(bool takeSoftware, gl::Attempt* attempt)> make);
// Shared memory, made by make, null with why in *attempt when the system lacks it.
Candidate ShmCandidate(std::function<std::unique_ptr<Presenter>(Attempt* attempt)> make);

}  // namespace platform::presenter
