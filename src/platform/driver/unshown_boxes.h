// Message boxes a driver has nowhere to show: closed, unanswered, from inside the next
// WaitForEvents (driver.h), in the order they were opened.
#pragma once

#include <deque>

#include "driver/driver.h"

namespace platform::driver {

class UnshownBoxes {
 public:
  // From OpenMessageBox: the box is to close at the next delivery.
  void Add(ULONG box) { boxes_.push_back(box); }
  // Main thread, inside WaitForEvents: reports each box closed with MBID_OK; true when any was.
  bool Deliver(EventSink& sink);

 private:
  std::deque<ULONG> boxes_;
};

}  // namespace platform::driver
