#include "driver/gtk/wake_source.h"

#include <glib-unix.h>

namespace platform::driver::gtk {

WakeSource::WakeSource() {
  // Below the toolkit's own layout and drawing: when presenting takes longer than a tick, a
  // wake-up is always ready, and at the default priority it would starve a resize for good.
  if (wake_.fd() >= 0) {
    source_ =
        g_unix_fd_add_full(G_PRIORITY_DEFAULT_IDLE, wake_.fd(), G_IO_IN, Drain, this, nullptr);
  }
}

WakeSource::~WakeSource() {
  if (source_ != 0) g_source_remove(source_);
}

gboolean WakeSource::Drain(gint, GIOCondition, gpointer self) {
  static_cast<WakeSource*>(self)->wake_.Drain();
  return G_SOURCE_CONTINUE;
}

}  // namespace platform::driver::gtk
