// What the GTK driver needs of each of its frames, whatever kind of window it is (a titled
// toplevel, a layer surface).
#pragma once

#include <gtk/gtk.h>

#include "driver/driver.h"

namespace platform::driver::gtk {

class ToolkitFrame : public FrameView {
 public:
  virtual GtkWindow* window() const = 0;
  // Reports a size or state the sink could not hear yet; true when there was one. Tells the
  // driver too whether its presenter makes pictures now (PresentingArea::ReportPaused).
  virtual bool DeliverPending(EventSink& sink) = 0;
};

}  // namespace platform::driver::gtk
