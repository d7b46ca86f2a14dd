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

Candidate GlCandidate(
    std::function<std::unique_ptr<Presenter>(bool takeSoftware, gl::Attempt* attempt)> make) {
  return {"gl", "GL", true, [make = std::move(make)](Attempt* attempt) {
            std::unique_ptr<Presenter> made = make(attempt->takeSoftware, attempt);
            if (made) attempt->detail = "the GL renderer is " + attempt->detail;
            return made;
          }};
}

Candidate ShmCandidate(std::function<std::unique_ptr<Presenter>(Attempt* attempt)> make) {
  return {"shm", "shared memory", false, std::move(make)};
}

}  // namespace platform::presenter
