#include "driver/gtk/display_loss.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#include <wayland-client.h>
#endif

namespace platform::driver::gtk {
namespace {

// Set once before any of the handlers below can run; they allocate nothing.
char displayName[256] = "";

[[noreturn]] void EndLost() {
  std::fprintf(stderr, "%s: lost the connection to the display %s\n", program_invocation_short_name,
               displayName);
  _exit(kDisplayLostResult);
}

#ifdef GDK_WINDOWING_X11
// Xlib calls this when the connection broke; it must not return. GDK's own would end with 1.
int OnXIoError(Display*) {
  EndLost();
}
#endif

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
  if (WaylandConnectionGone()) EndLost();
  return g_log_writer_default(level, fields, count, nullptr);
}
#endif

}  // namespace

void EndOnDisplayLoss(GdkDisplay* display) {
  std::snprintf(displayName, sizeof displayName, "%s", gdk_display_get_name(display));
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(OnXIoError);
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    waylandDisplay = gdk_wayland_display_get_wl_display(display);
    g_log_set_writer_func(WriteLog, nullptr, nullptr);
  }
#endif
}

}  // namespace platform::driver::gtk
