// Showing the client's pels in a frame's drawing area, by the cheapest road the display offers:
// X11 shared memory straight onto the area's own X window, a Wayland subsurface fed from buffers
// of our own, or, where neither works, the toolkit's drawing with a cairo image.
//
// Nothing is expanded while nothing of the area can be seen (the window minimized, unmapped,
// fully covered, or on another workspace); the first picture when it shows again is made at once
// from the client's current colours.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "driver/driver.h"
#include "driver/gl/gl_presenter.h"
#include "driver/gl/wayland_gl_presenter.h"
#include "driver/wayland/wayland_presenter.h"
#include "driver/x11/x11_presenter.h"

namespace platform::driver::gtk {

class AreaPresenter {
 public:
  // hiddenChanged hears when nothing of the area can be seen any more (true) and again (false),
  // as far as the presenter can tell.
  AreaPresenter(GtkWidget* window, GtkWidget* area, PixelSource& client,
                std::function<void(bool hidden)> hiddenChanged);
  ~AreaPresenter();
  AreaPresenter(const AreaPresenter&) = delete;
  AreaPresenter& operator=(const AreaPresenter&) = delete;

  // The client has a new picture.
  void Present();

 private:
  static void OnRealize(GtkWidget* area, gpointer self);
  static void OnUnrealize(GtkWidget* area, gpointer self);
  static void OnSizeAllocate(GtkWidget* area, GdkRectangle* allocation, gpointer self);
  static gboolean OnDraw(GtkWidget* area, cairo_t* cr, gpointer self);
  static gboolean OnVisibility(GtkWidget* area, GdkEventVisibility* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* window, GdkEventWindowState* event, gpointer self);
  static gboolean OnUnmap(GtkWidget* area, GdkEvent* event, gpointer self);
  static gboolean OnMapEvent(GtkWidget* area, GdkEvent* event, gpointer self);

  bool Hidden() const { return iconified_ || obscured_ || unmapped_; }
  void SetHidden(bool* flag, bool value);
  // Tells hiddenChanged what is known now: only the X11 road sees its window's visibility.
  void ReportHidden();
  // The X11 road: GL, or shared memory.
  bool X11Road() const { return gl_ || x11_; }
  // Shows the client on the X11 road; false when neither GL nor shared memory can.
  bool PresentX11(int width, int height);
  void StartX11(GdkWindow* window);
  // The area's size in device pixels; false while the client has not taken it yet (a frame of
  // the old pels at the new size would show a figure that is about to change).
  bool DeviceSize(int* width, int* height) const;
  void StartWayland();
  // Shared memory on the subsurface from now on, GL having failed.
  void WaylandWithoutGl();
  void PlaceWayland();
  void DrawWithToolkit(cairo_t* cr);

  GtkWidget* window_;
  GtkWidget* area_;
  PixelSource& client_;
  std::unique_ptr<gl::GlPresenter> gl_;
  std::unique_ptr<x11::X11Presenter> x11_;
  unsigned long xid_ = 0;  // the area's X window, while one of the two shows on it
  std::unique_ptr<gl::WaylandGlPresenter> waylandGl_;
  std::unique_ptr<wayland::WaylandPresenter> wayland_;
  cairo_surface_t* image_ = nullptr;  // the toolkit road's picture, device pixels
  bool iconified_ = false;
  bool obscured_ = false;
  bool unmapped_ = true;
  bool missed_ = false;        // a picture was asked for while hidden
  bool waylandTried_ = false;  // the subsurface was made, or cannot be
  std::function<void(bool)> hiddenChanged_;
  bool reportedHidden_ = false;
};

}  // namespace platform::driver::gtk
