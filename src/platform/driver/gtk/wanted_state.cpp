#include "driver/gtk/wanted_state.h"

namespace platform::driver::gtk {

bool WantedState::Want(bool value) {
  wanted_ = value;
  return !pending_ && Request();
}

bool WantedState::Reported(bool value) {
  actual_ = value;
  if (!pending_) {
    wanted_ = value;
    return false;
  }
  // Not the answer: something else changed it meanwhile, and the answer is still to come.
  if (value != requested_) return false;
  pending_ = false;
  return Request();
}

void WantedState::Expired() {
  if (!pending_) return;
  pending_ = false;
  wanted_ = actual_;
}

bool WantedState::Request() {
  if (wanted_ == actual_) return false;
  pending_ = true;
  requested_ = wanted_;
  return true;
}

}  // namespace platform::driver::gtk
