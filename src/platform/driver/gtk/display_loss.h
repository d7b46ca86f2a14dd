// The GTK display's side of ending on a lost display (driver/x11/display_lost.h), on X11 and on
// Wayland.
#pragma once

#include <gdk/gdk.h>

namespace platform::driver::gtk {

// Once, right after the display was opened.
void EndOnDisplayLoss(GdkDisplay* display);

}  // namespace platform::driver::gtk
