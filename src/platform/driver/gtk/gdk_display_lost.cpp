#include "driver/gtk/gdk_display_lost.h"

#include <poll.h>

#include "driver/display_lost.h"
#include "driver/xlib_display_lost.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#include <wayland-client.h>
#endif

namespace platform::driver::gtk {
namespace {

#ifdef GDK_WINDOWING_WAYLAND
wl_display* waylandDisplay = nullptr;

bool WaylandConnectionGone() {
  if (wl_display_get_error(waylandDisplay) != 0) return true;
  pollfd connection{wl_display_get_fd(waylandDisplay), POLLIN, 0};
  return poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLERR)) != 0;
}

// GDK's Wayland backend has no hook for a dead connection: its event source says so in a log
// message ("Lost connection to Wayland compositor", "Error flushing display", "Error reading
// events from display", "Error dispatching display") and ends the process with 1 right after.
// Any message while the connection is down is that one. GDK logs structured, so the message
// comes through the process's log writer.
GLogWriterOutput WriteLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if (WaylandConnectionGone()) EndDisplayLost();
  return g_log_writer_default(level, fields, count, nullptr);
}
#endif

}  // namespace

std::unique_ptr<ConnectionWatch> EndOnGdkDisplayLoss(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  // Instead of GDK's own handler, which ends with 1.
  if (GDK_IS_X11_DISPLAY(display)) {
    return EndOnXlibConnectionLoss(gdk_x11_display_get_xdisplay(display));
  }
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    NameLostDisplay(gdk_display_get_name(display));
    waylandDisplay = gdk_wayland_display_get_wl_display(display);
    g_log_set_writer_func(WriteLog, nullptr, nullptr);
    return std::make_unique<ConnectionWatch>(wl_display_get_fd(waylandDisplay));
  }
#endif
  return nullptr;
}

}  // namespace platform::driver::gtk
