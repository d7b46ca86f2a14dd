// A driver that dies with the display is still the display lost. A GL driver may fault on a
// connection that has just hung up (Mesa's X11 platform reads a reply the dead server never
// sent), before Xlib or the toolkit could tell the program: while one of these is kept, a fatal
// signal (a fault, an abort) that comes where the connection has already hung up ends the process
// as driver/display_lost.h says. Any other goes on as if it were not there: to the handler from
// before (a sanitizer's report) or the default, the process dying of it.
#pragma once

namespace platform::driver {

class FatalSignalWatch {
 public:
  // fd: the connection's socket, only polled. From right after the display was opened. One at a
  // time per process: a second one, while the first is kept, watches nothing.
  explicit FatalSignalWatch(int fd);
  // Puts back the handlers from before: before the connection is closed.
  ~FatalSignalWatch();
  FatalSignalWatch(const FatalSignalWatch&) = delete;
  FatalSignalWatch& operator=(const FatalSignalWatch&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace platform::driver
