// A wake-up that any thread may poke and a driver's main thread waits on beside its display's
// connection: an eventfd, so wake-ups merge in the kernel and none allocates.
#pragma once

namespace platform::driver {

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

}  // namespace platform::driver
