#include "presenter/choice/presenter_choice.h"

#include <cstdlib>
#include <cstring>

#include "presenter/presenter_log.h"

namespace platform::presenter {

bool ParsePresenterChoice(const char* value, PresenterChoice* choice) {
  if (value == nullptr || *value == '\0' || std::strcmp(value, "auto") == 0) {
    *choice = PresenterChoice::kAuto;
  } else if (std::strcmp(value, "gl") == 0) {
    *choice = PresenterChoice::kGl;
  } else if (std::strcmp(value, "shm") == 0) {
    *choice = PresenterChoice::kShm;
  } else {
    return false;
  }
  return true;
}

PresenterChoice PresenterChoiceFromEnvironment() {
  const char* value = std::getenv("HUEWHIRL_PRESENTER");
  PresenterChoice choice = PresenterChoice::kAuto;
  if (!ParsePresenterChoice(value, &choice)) {
    static bool said = false;  // main thread only; once a process, not once a window
    if (!said) {
      said = true;
      SayProblem("HUEWHIRL_PRESENTER='%s' is none of auto, gl, shm: choosing automatically", value);
    }
  }
  return choice;
}

void PrepareChoice() {
  PresenterChoice choice = PresenterChoice::kAuto;
  ParsePresenterChoice(std::getenv("HUEWHIRL_PRESENTER"), &choice);
  if (choice != PresenterChoice::kShm) gl::LoadVendors();
}

std::unique_ptr<Presenter> ChoosePresenter(PresenterChoice choice, const GlMaker& makeGl,
                                           const PresenterMaker& makeShm) {
  if (choice == PresenterChoice::kShm) {
    SayDebug("presenter: shm (HUEWHIRL_PRESENTER=shm)");
    return makeShm();
  }
  const bool forced = choice == PresenterChoice::kGl;
  const char* why = forced ? "HUEWHIRL_PRESENTER=gl" : "auto";
  gl::Attempt attempt;
  std::unique_ptr<Presenter> gl = makeGl(forced, &attempt);
  if (gl) {
    SayDebug("presenter: gl (%s: the GL renderer is %s%s)", why, attempt.detail.c_str(),
             attempt.software ? ", a software rasterizer" : "");
    return WithFallback(std::move(gl), makeShm);
  }
  if (attempt.outcome == gl::Attempt::Outcome::kSoftware) {
    SayDebug("presenter: shm (auto: GL renders in software here: %s)", attempt.detail.c_str());
  } else {
    // Left to choose, a machine without a usable GL presents as it always did.
    if (forced || attempt.hardware) {
      SayProblem("cannot present with GL: %s; presenting through shared memory",
                 attempt.detail.c_str());
    }
    SayDebug("presenter: shm (%s: no usable GL: %s)", why, attempt.detail.c_str());
  }
  return makeShm();
}

}  // namespace platform::presenter
