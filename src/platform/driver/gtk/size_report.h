// The client's size in device pels as a frame reports it to the program: once each time it
// changes, delivered when the program can hear it; and a failure to have the client's pels at a
// size, said once for that size.
#pragma once

#include "driver/driver.h"
#include "presenter/picture_memory.h"

namespace platform::driver::gtk {

class SizeReport {
 public:
  // The client's size now; true when it changed, and is pending until delivered.
  bool Changed(SIZEL size);
  // Tells the sink a pending size for frame; true when there was one.
  bool Deliver(EventSink& sink, HWND frame);
  // No memory for the client's pels at this size.
  void PelsFailed(LONG width, LONG height);

 private:
  LONG width_ = -1;
  LONG height_ = -1;
  bool pending_ = false;
  presenter::PictureMemoryNote pelsMemory_;  // the client's index surface
};

}  // namespace platform::driver::gtk
