#include "driver/gtk/wake_source.h"

#include <glib-unix.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform::driver::gtk {

WakeSource::WakeSource() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // Below the toolkit's own layout and drawing: when presenting takes longer than a tick, a
  // wake-up is always ready, and at the default priority it would starve a resize for good.
  if (fd_ >= 0) {
    source_ = g_unix_fd_add_full(G_PRIORITY_DEFAULT_IDLE, fd_, G_IO_IN, Drain, this, nullptr);
  }
}

WakeSource::~WakeSource() {
  if (source_ != 0) g_source_remove(source_);
  if (fd_ >= 0) close(fd_);
}

void WakeSource::Wake() {
  const std::uint64_t one = 1;
  // A full counter means a wake-up is pending anyway.
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

gboolean WakeSource::Drain(gint fd, GIOCondition, gpointer) {
  std::uint64_t count;
  [[maybe_unused]] ssize_t got = read(fd, &count, sizeof count);
  return G_SOURCE_CONTINUE;
}

}  // namespace platform::driver::gtk
