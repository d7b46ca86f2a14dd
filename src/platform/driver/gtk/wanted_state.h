// One of a window's states (full screen, maximized) that the program asks the window manager for
// and hears about only later. What the user asked for last is what the window ends in, however
// fast the asks come: one request is on its way at a time, and when its answer comes the window
// is set right if the user has changed their mind meanwhile. A change the window manager makes by
// itself (its own keys, the toolkit's buttons) is taken as what the user now wants.
#pragma once

namespace platform::driver::gtk {

class WantedState {
 public:
  explicit WantedState(bool actual = false) : wanted_(actual), actual_(actual) {}

  // The user asks for value. True when a request for it is to be sent now.
  bool Want(bool value);
  // The window manager says the state is now value. True when a request for wanted() is to be
  // sent now.
  bool Reported(bool value);
  // The request on its way had no answer in time (refused, or ignored): the state is what was
  // last reported.
  void Expired();

  bool wanted() const { return wanted_; }
  bool actual() const { return actual_; }
  bool pending() const { return pending_; }

 private:
  bool Request();

  bool wanted_;
  bool actual_;
  bool pending_ = false;
  bool requested_ = false;
};

}  // namespace platform::driver::gtk
