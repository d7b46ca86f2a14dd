#include "driver/unshown_boxes.h"

#include "platform/window.h"

namespace platform::driver {

bool UnshownBoxes::Deliver(EventSink& sink) {
  bool delivered = false;
  while (!boxes_.empty()) {
    // Taken off first: closing one may open the next.
    const ULONG box = boxes_.front();
    boxes_.pop_front();
    sink.MessageBoxClosed(box, MBID_OK);
    delivered = true;
  }
  return delivered;
}

}  // namespace platform::driver
