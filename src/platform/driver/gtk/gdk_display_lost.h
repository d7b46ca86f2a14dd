// The GTK driver's side of ending on a lost display (driver/display_lost.h), on X11 and on
// Wayland.
#pragma once

#include <gdk/gdk.h>

namespace platform::driver::gtk {

// Once, right after the display was opened.
void EndOnGdkDisplayLoss(GdkDisplay* display);

}  // namespace platform::driver::gtk
