// What the first window's text and presenter would load on the main thread, loaded on a thread
// of its own while the toolkit loads its theme for that window: the font configuration (else
// loaded by the first text's layout, or on the layout's own thread, which meets the main thread
// through locks the thread sanitizer cannot see) and what the presenter choice asks the system.
// A join orders all of it before what comes after.
#pragma once

#include <thread>

namespace platform::driver::gtk {

class EarlyLoads {
 public:
  // After the toolkit changed the environment at its start (it takes the startup notification's
  // variables out), which the loads read: no thread may change it while they run.
  EarlyLoads();
  ~EarlyLoads() { Wait(); }
  EarlyLoads(const EarlyLoads&) = delete;
  EarlyLoads& operator=(const EarlyLoads&) = delete;

  // Returns once all is loaded: before the first text or presenter.
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace platform::driver::gtk
