/*
 * Turns the environment's wishes into the order of the presenter walk, and wraps a system's GL and
 * shared-memory makers as candidates for it. The shorter TakeFirstThatStarts() joins the two: it
 * reads the environment at each call and passes list and order to the overload that walks them.
 */
#include "presenter/choice/presenter_choice.h"

#include <cstdlib>
#include <cstring>

#include "common/message_line.h"

namespace platform::presenter {

// The match is exact, so "GL" in capitals is refused.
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
      // value is not null here, since null parses as auto.
      WriteMessageLine("HUEWHIRL_PRESENTER=" + Quote(value) +
                       " is none of auto, gl, shm: choosing automatically");
    }
  }
  return choice;
}

void PrepareChoice() {
  PresenterChoice choice = PresenterChoice::kAuto;
  // The result can be ignored: an unknown value leaves kAuto in place, and the vendors are loaded
  // as for auto.
  ParsePresenterChoice(std::getenv("HUEWHIRL_PRESENTER"), &choice);
  if (choice != PresenterChoice::kShm) gl::LoadVendors();
}

Candidate GlCandidate(
    std::function<std::unique_ptr<Presenter>(bool takeSoftware, gl::Attempt* attempt)> make) {
  return {"gl", "GL", true, [make = std::move(make)](Attempt* attempt) {
            std::unique_ptr<Presenter> made = make(attempt->takeSoftware, attempt);
            // On success detail is taken as the renderer's name and gets its sentence; after a
            // null it stays as make left it.
            if (made) attempt->detail = "the GL renderer is " + attempt->detail;
            return made;
          }};
}

Candidate ShmCandidate(std::function<std::unique_ptr<Presenter>(Attempt* attempt)> make) {
  return {"shm", "shared memory", false, std::move(make)};
}

WalkOrder WalkOrderFromEnvironment() {
  // For auto, startAt keeps its default; only a named choice sets where the walk starts.
  WalkOrder order;
  switch (PresenterChoiceFromEnvironment()) {
    case PresenterChoice::kAuto:
      order.why = "auto";
      break;
    case PresenterChoice::kGl:
      order.startAt = "gl";
      order.why = "HUEWHIRL_PRESENTER=gl";
      break;
    case PresenterChoice::kShm:
      order.startAt = "shm";
      order.why = "HUEWHIRL_PRESENTER=shm";
      break;
  }
  order.faults = ParsePresenterFaults(std::getenv("HUEWHIRL_PRESENTER_FAULT"));
  return order;
}

std::unique_ptr<Presenter> TakeFirstThatStarts(PresenterList list, std::function<void()> noneLeft) {
  return TakeFirstThatStarts(std::move(list), WalkOrderFromEnvironment(), std::move(noneLeft));
}

}  // namespace platform::presenter
