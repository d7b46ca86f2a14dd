// One permanent main-loop source that other threads poke to wake the GTK main thread.
#pragma once

#include <glib.h>

#include "driver/wake_fd.h"

namespace platform::driver::gtk {

class WakeSource {
 public:
  WakeSource();
  ~WakeSource();
  WakeSource(const WakeSource&) = delete;
  WakeSource& operator=(const WakeSource&) = delete;

  // Any thread.
  void Wake() { wake_.Wake(); }

 private:
  static gboolean Drain(gint fd, GIOCondition condition, gpointer self);
  WakeFd wake_;
  guint source_ = 0;
};

}  // namespace platform::driver::gtk
