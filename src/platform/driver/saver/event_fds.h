// The file descriptors the hack's main thread waits on beside the X connection: a wake-up that
// any thread may poke (an eventfd: wake-ups merge in the kernel, none allocates), and the
// signals that end it, taken as data rather than in a handler.
#pragma once

namespace platform::driver::saver {

class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  int fd() const { return fd_; }
  // Any thread.
  void Wake();
  // Main thread: forgets the wake-ups so far.
  void Drain();

 private:
  int fd_;
};

// SIGTERM, SIGINT and SIGHUP, blocked in this thread (and so in every thread it starts later)
// and read from a signalfd. Construct it before any other thread exists.
class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  int fd() const { return fd_; }
  // Whether one of them arrived since the last call.
  bool Take();

 private:
  int fd_;
};

}  // namespace platform::driver::saver
