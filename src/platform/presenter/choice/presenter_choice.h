// Which presenter shows a window's pels, decided here alone for every display system: GL where
// it pays (a hardware renderer), shared memory elsewhere; a GL presenter that fails later falls
// back to shared memory. HUEWHIRL_PRESENTER=auto|gl|shm overrides the choice (gl takes a
// software GL too). The choice goes to the debug log (G_MESSAGES_DEBUG=Huewhirl); a failure of
// GL to stderr where GL was asked for, and always when GL fails once it presents.
#pragma once

#include <functional>
#include <memory>

#include "presenter/choice/fallback.h"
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

// Makes a GL presenter for the window (taking a software renderer only when told), or null
// with *attempt saying why not.
using GlMaker = std::function<std::unique_ptr<Presenter>(bool takeSoftware, gl::Attempt* attempt)>;

// The presenter under choice: GL (unless shm) with shared memory as its fall-back, or shared
// memory alone; null when the one that should present cannot be had. The makers are called
// only as needed: shm only when GL is not taken, or once it failed.
std::unique_ptr<Presenter> ChoosePresenter(PresenterChoice choice, const GlMaker& makeGl,
                                           const PresenterMaker& makeShm);

}  // namespace platform::presenter
