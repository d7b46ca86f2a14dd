// The wait a driver's WaitForEvents blocks in, in whatever form the kernel built in runs the
// program's threads: one thread waits, any thread wakes it. Wake-ups merge, and one that comes
// before the wait makes it return at once (the binary semaphore driver/driver.h asks Wake() for).
// The one kernel service a driver may use.
#pragma once

#include <memory>

namespace platform::kernel {

class EventWait {
 public:
  EventWait();
  ~EventWait();
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

  // The waiting thread: returns once woken since the last return.
  void Wait();
  // Any thread.
  void Wake();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::kernel
