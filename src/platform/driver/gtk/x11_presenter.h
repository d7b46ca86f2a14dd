// Presenting on X11 without the toolkit's paint cycle: the client's colours are expanded into a
// shared-memory image and put straight onto the drawing area's own X window. This skips the
// per-frame double buffer, the cairo context and the frame clock, which together cost as much
// CPU as the expansion itself.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace platform::window {
class ClientView;
}

namespace platform::driver::gtk {

class X11Presenter {
 public:
  // Null when the widget's display is not X11 or the server has no usable shared memory.
  static std::unique_ptr<X11Presenter> Create(GtkWidget* area);
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // Shows the client at width x height device pixels. False when it could not (the caller then
  // falls back to the toolkit's drawing).
  bool Present(window::ClientView& client, int width, int height);

 private:
  struct Image;
  unsigned long alpha_ = 0;  // what makes a pel opaque in the window's visual
  explicit X11Presenter(GtkWidget* area);
  bool Resize(int width, int height);

  GtkWidget* area_;
  std::unique_ptr<Image> image_;
};

}  // namespace platform::driver::gtk
