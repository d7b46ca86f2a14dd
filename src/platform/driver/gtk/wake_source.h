// One permanent main-loop source that other threads poke to wake the GTK main thread. Wake-ups
// merge in the kernel's eventfd counter, and none allocates.
#pragma once

#include <glib.h>

namespace platform::driver::gtk {

class WakeSource {
 public:
  WakeSource();
  ~WakeSource();
  WakeSource(const WakeSource&) = delete;
  WakeSource& operator=(const WakeSource&) = delete;

  // Any thread.
  void Wake();

 private:
  static gboolean Drain(gint fd, GIOCondition condition, gpointer self);
  int fd_ = -1;
  guint source_ = 0;
};

}  // namespace platform::driver::gtk
