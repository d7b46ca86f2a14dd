// What a host that owns time hears of the process's threads, and how their sleeps go through it.
// Without one, threads sleep in real time and nobody counts them.
#pragma once

#include "platform/types.h"

namespace platform::kernel {

class ThreadWatch {
 public:
  // On the creating thread: before a new thread may run, and when its start failed after all.
  virtual void ThreadStarting() = 0;
  virtual void ThreadStartFailed() = 0;
  // On the thread itself, once its body returned.
  virtual void ThreadEnded() = 0;
  // Sleeps the calling thread, in whatever time the host keeps.
  virtual void Sleep(ULONG milliseconds) = 0;

 protected:
  ~ThreadWatch() = default;
};

// Installed before the program starts any thread; it must live as long as the process.
void WatchThreads(ThreadWatch* watch);
ThreadWatch* WatchingThreads();

}  // namespace platform::kernel
