#include "driver/gtk/size_report.h"

#include <cerrno>
#include <cstring>

namespace platform::driver::gtk {

bool SizeReport::Changed(SIZEL size) {
  if (size.cx == width_ && size.cy == height_) return false;
  width_ = size.cx;
  height_ = size.cy;
  pending_ = true;
  pelsMemory_.Fitted();  // a new size: a failure at it is news, whatever came before
  return true;
}

bool SizeReport::Deliver(EventSink& sink, HWND frame) {
  if (!pending_) return false;
  pending_ = false;
  sink.ClientResized(frame, width_, height_);
  return true;
}

void SizeReport::PelsFailed(LONG width, LONG height) {
  pelsMemory_.Failed(width, height, std::strerror(ENOMEM));
}

}  // namespace platform::driver::gtk
