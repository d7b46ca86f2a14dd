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
  if (waylandDisplay == nullptr) return false;
  if (wl_display_get_error(waylandDisplay) != 0) return true;
  pollfd connection{wl_display_get_fd(waylandDisplay), POLLIN, 0};
  return poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLERR)) != 0;
}
#endif

// GDK's own handler for a broken X connection, which is in place while GDK sets up the display it
// connected to (ours replaces it once that returned), says so in a log record and ends the
// process with 1 right after, whatever the server died of.
bool GdkXConnectionLoss(const GLogField* fields, gsize count) {
  for (gsize i = 0; i < count; ++i) {
    if (g_strcmp0(fields[i].key, "CODE_FUNC") == 0 && fields[i].length < 0) {
      return g_strcmp0(static_cast<const char*>(fields[i].value), "gdk_x_io_error") == 0;
    }
  }
  return false;
}

// GDK's Wayland backend has no hook for a dead connection: its event source says so in a log
// message ("Lost connection to Wayland compositor", "Error flushing display", "Error reading
// events from display", "Error dispatching display") and ends the process with 1 right after.
// Any message while the connection is down is that one. GDK logs structured, so both come
// through the process's log writer.
GLogWriterOutput WriteLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
#ifdef GDK_WINDOWING_WAYLAND
  if (WaylandConnectionGone()) EndDisplayLost();
#endif
  if (GdkXConnectionLoss(fields, count)) EndDisplayLost();
  return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

void EndOnGdkDisplayLossWhileOpening() {
#ifdef GDK_WINDOWING_X11
  // Until GDK sets its own, Xlib's is in place, which says a line of its own.
  EndOnXlibConnectionLossBeforeOpening(nullptr);
#endif
  g_log_set_writer_func(WriteLog, nullptr, nullptr);
}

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
    return std::make_unique<ConnectionWatch>(wl_display_get_fd(waylandDisplay));
  }
#endif
  return nullptr;
}

}  // namespace platform::driver::gtk
