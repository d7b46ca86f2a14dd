// The GTK driver's side of ending on a lost display (driver/display_lost.h), on X11 and on
// Wayland.
#pragma once

#include <gdk/gdk.h>

#include <memory>

#include "driver/connection_watch.h"

namespace platform::driver::gtk {

// Once, before the toolkit opens the display: a display lost while the toolkit sets it up (it
// connected, but has not returned) ends so too, not as the toolkit's own handler would.
void EndOnGdkDisplayLossWhileOpening();

// Once, right after the display was opened; the watch is to be kept while it is open.
[[nodiscard]] std::unique_ptr<ConnectionWatch> EndOnGdkDisplayLoss(GdkDisplay* display);

}  // namespace platform::driver::gtk
