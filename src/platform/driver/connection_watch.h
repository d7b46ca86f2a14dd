// The display's connection watched from a thread of its own, so that a lost display ends the
// process (driver/display_lost.h) wherever the main thread is. The main thread normally learns of
// the loss first, from the toolkit or Xlib, and ends the process itself; but it may never come
// back from where it is: a software GL's swap goes on putting its frame to the dead connection,
// and the toolkit's loop, and with it any signal handler of its own, never runs again. Once the
// server hung up, the watch gives the main thread a moment, then ends the process itself. Or the
// driver dies of the dead connection at once (a fault inside it): driver/fatal_signals.h.
#pragma once

#include <thread>

#include "driver/fatal_signals.h"
#include "driver/wake_fd.h"

namespace platform::driver {

class ConnectionWatch {
 public:
  // fd: the connection's socket, which the watch never reads or writes. From right after the
  // display was opened, and before anything might block on it.
  explicit ConnectionWatch(int fd);
  // Stops watching: before the connection is closed.
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // How long the main thread has to end the process itself once the server hung up.
  static constexpr int kGraceMilliseconds = 200;

 private:
  void Watch(int fd);

  FatalSignalWatch fatal_;
  WakeFd stop_;
  std::thread thread_;
};

}  // namespace platform::driver
