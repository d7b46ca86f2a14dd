// The font configuration loaded on a thread of its own while the toolkit loads its theme on the
// main thread, waited for before the first text is laid out. Loaded later, by the toolkit's text
// layout, it would keep the first window from the screen for as long again; loaded by that
// layout's own thread, it would meet the main thread through locks the thread sanitizer cannot
// see. A join it sees orders the load before everything after.
#pragma once

#include <thread>

namespace platform::driver::gtk {

class FontConfigLoad {
 public:
  // After the toolkit changed the environment at its start (it takes the startup notification's
  // variables out), which the load reads: no thread may change it while the load runs.
  FontConfigLoad();
  ~FontConfigLoad() { Wait(); }
  FontConfigLoad(const FontConfigLoad&) = delete;
  FontConfigLoad& operator=(const FontConfigLoad&) = delete;

  // Returns once the configuration is loaded; before anything that lays out text.
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace platform::driver::gtk
