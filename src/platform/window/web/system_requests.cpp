// A page gets no signals: the browser ends it (a closed tab) without asking the program.
#include "window/system_requests.h"

namespace platform::window {

void CatchTerminationSignals() {}

void CatchResetSignal() {}

bool TakeResetRequest() {
  return false;
}

bool TakeTerminationRequest() {
  return false;
}

void EndByClosingSignal() {}

}  // namespace platform::window
