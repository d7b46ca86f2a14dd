#include "driver/gtk/area_presenter.h"

#include <algorithm>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace platform::driver::gtk {

AreaPresenter::AreaPresenter(GtkWidget* window, GtkWidget* area, PixelSource& client,
                             std::function<void(bool hidden)> hiddenChanged)
    : window_(window), area_(area), client_(client), hiddenChanged_(std::move(hiddenChanged)) {
  gtk_widget_add_events(area_, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(area_, "realize", G_CALLBACK(OnRealize), this);
  g_signal_connect(area_, "unrealize", G_CALLBACK(OnUnrealize), this);
  g_signal_connect_after(area_, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
  g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(area_, "visibility-notify-event", G_CALLBACK(OnVisibility), this);
  g_signal_connect(area_, "map-event", G_CALLBACK(OnMapEvent), this);
  g_signal_connect(area_, "unmap-event", G_CALLBACK(OnUnmap), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(OnMapEvent), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(OnUnmap), this);
}

AreaPresenter::~AreaPresenter() {
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  if (reportedHidden_) hiddenChanged_(false);
  gl_.reset();
  x11_.reset();
  waylandGl_.reset();
  wayland_.reset();
  if (image_ != nullptr) cairo_surface_destroy(image_);
}

bool AreaPresenter::DeviceSize(int* width, int* height) const {
  const int scale = gtk_widget_get_scale_factor(area_);
  *width = gtk_widget_get_allocated_width(area_) * scale;
  *height = gtk_widget_get_allocated_height(area_) * scale;
  const SIZEL size = client_.Size();
  return size.cx == *width && size.cy == *height;
}

void AreaPresenter::Present() {
  StartWayland();
  if (waylandGl_) {
    waylandGl_->Present();  // paced, and stopped while hidden, by the compositor's frames
    if (!waylandGl_->Failed()) return;
    WaylandWithoutGl();
  }
  if (wayland_) {
    wayland_->Present();  // paced, and stopped while hidden, by the compositor's frames
    return;
  }
  if (X11Road()) {
    if (Hidden()) {
      missed_ = true;
      return;
    }
    missed_ = false;
    int width, height;
    if (!DeviceSize(&width, &height)) return;  // the client's new size brings a new picture
    if (PresentX11(width, height)) return;
    x11_.reset();  // the window cannot take our pels: the toolkit's road from now on
    ReportHidden();
  }
  gtk_widget_queue_draw(area_);
}

void AreaPresenter::OnRealize(GtkWidget* area, gpointer data) {
  auto* self = static_cast<AreaPresenter*>(data);
  GdkWindow* window = gtk_widget_get_window(area);
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(window) && gdk_window_ensure_native(window)) {
    self->StartX11(window);
    if (self->X11Road()) {
      // Our pels go straight to the window: the toolkit neither clears it (the server keeps what
      // we put there) nor paints it through a buffer of its own.
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gdk_window_set_background_pattern(window, nullptr);
      gtk_widget_set_double_buffered(area, FALSE);
      G_GNUC_END_IGNORE_DEPRECATIONS
      gtk_widget_set_app_paintable(area, TRUE);
      self->ReportHidden();
    }
  }
#endif
  (void)window;
  (void)self;
}

#ifdef GDK_WINDOWING_X11
// GL where HUEWHIRL_PRESENTER and the renderer say so, else shared memory.
void AreaPresenter::StartX11(GdkWindow* window) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
  xid_ = gdk_x11_window_get_xid(window);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, xid_, &attributes) && x11::X11Presenter::Shows(attributes)) {
    gl_ = gl::GlPresenter::Choose({gl::NativeWindow::Kind::kX11, display, &xid_,
                                   XVisualIDFromVisual(attributes.visual), attributes.depth});
  }
  if (!gl_) x11_ = x11::X11Presenter::Create(display, xid_);
}

bool AreaPresenter::PresentX11(int width, int height) {
  if (gl_) {
    if (gl_->Present(client_, width, height)) return true;
    gl_->SayFailed();
    gl_.reset();
    x11_ = x11::X11Presenter::Create(gdk_x11_display_get_xdisplay(gtk_widget_get_display(area_)),
                                     xid_);
  }
  return x11_ && x11_->Present(client_, width, height);
}
#else
void AreaPresenter::StartX11(GdkWindow*) {}
bool AreaPresenter::PresentX11(int, int) {
  return false;
}
#endif

void AreaPresenter::OnUnrealize(GtkWidget*, gpointer data) {
  auto* self = static_cast<AreaPresenter*>(data);
  self->gl_.reset();
  self->x11_.reset();
  self->waylandGl_.reset();
  self->wayland_.reset();
  self->waylandTried_ = false;
  self->ReportHidden();
}

// Once, when the toplevel's surface exists (it is mapped): the first picture asks for it.
void AreaPresenter::StartWayland() {
  if (waylandTried_) return;
#ifdef GDK_WINDOWING_WAYLAND
  GdkDisplay* display = gtk_widget_get_display(area_);
  if (!GDK_IS_WAYLAND_DISPLAY(display)) {
    waylandTried_ = true;
    return;
  }
  GdkWindow* toplevel = gtk_widget_get_window(window_);
  wl_surface* parent = toplevel != nullptr ? gdk_wayland_window_get_wl_surface(toplevel) : nullptr;
  if (parent == nullptr) return;
  waylandTried_ = true;
  waylandGl_ = gl::WaylandGlPresenter::Create(gdk_wayland_display_get_wl_display(display),
                                              gdk_wayland_display_get_wl_compositor(display),
                                              parent, client_);
  if (!waylandGl_) {
    wayland_ = wayland::WaylandPresenter::Create(gdk_wayland_display_get_wl_display(display),
                                                 gdk_wayland_display_get_wl_compositor(display),
                                                 parent, client_);
  }
  if (!waylandGl_ && !wayland_) return;
  PlaceWayland();
  // The subsurface appears with the toolkit's next commit of the window.
  gtk_widget_queue_draw(window_);
#else
  waylandTried_ = true;
#endif
}

void AreaPresenter::WaylandWithoutGl() {
#ifdef GDK_WINDOWING_WAYLAND
  waylandGl_.reset();
  GdkDisplay* display = gtk_widget_get_display(area_);
  GdkWindow* toplevel = gtk_widget_get_window(window_);
  wl_surface* parent = toplevel != nullptr ? gdk_wayland_window_get_wl_surface(toplevel) : nullptr;
  wayland_ = wayland::WaylandPresenter::Create(gdk_wayland_display_get_wl_display(display),
                                               gdk_wayland_display_get_wl_compositor(display),
                                               parent, client_);
  PlaceWayland();
  gtk_widget_queue_draw(window_);
#endif
}

void AreaPresenter::PlaceWayland() {
  if (!wayland_ && !waylandGl_) return;
  // The area's position on the toplevel's surface, which includes the frame's shadows.
  int x = 0, y = 0;
  GdkWindow* toplevel = gtk_widget_get_window(window_);
  for (GdkWindow* w = gtk_widget_get_window(area_); w != nullptr && w != toplevel;
       w = gdk_window_get_parent(w)) {
    int dx = 0, dy = 0;
    gdk_window_get_position(w, &dx, &dy);
    x += dx;
    y += dy;
  }
  const int scale = gtk_widget_get_scale_factor(area_);
  const int width = gtk_widget_get_allocated_width(area_) * scale;
  const int height = gtk_widget_get_allocated_height(area_) * scale;
  if (waylandGl_) waylandGl_->Place(x, y, width, height, scale);
  if (wayland_) wayland_->Place(x, y, width, height, scale);
}

void AreaPresenter::OnSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data) {
  static_cast<AreaPresenter*>(data)->PlaceWayland();
}

gboolean AreaPresenter::OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<AreaPresenter*>(data);
  if (self->wayland_ || self->waylandGl_) return TRUE;  // the subsurface covers the area
  if (self->X11Road()) {
    // The server lost some of the window's contents: the last picture again, when it still
    // fits; after a resize the client's next picture comes by itself. An exposed window can be
    // seen, whatever its state says yet: after pictures were missed it gets a new one, not the
    // one from before it was hidden. GL draws a picture afresh for as little as it repeats one.
    int width, height;
    if (!self->DeviceSize(&width, &height)) return TRUE;
    if (self->missed_ || self->gl_) {
      self->missed_ = false;
      if (!self->PresentX11(width, height)) {
        self->x11_.reset();
        self->ReportHidden();
      }
    } else {
      self->x11_->Repeat(width, height);
    }
    return TRUE;
  }
  self->DrawWithToolkit(cr);
  return TRUE;
}

void AreaPresenter::DrawWithToolkit(cairo_t* cr) {
  const int scale = gtk_widget_get_scale_factor(area_);
  const int pixelWidth = gtk_widget_get_allocated_width(area_) * scale;
  const int pixelHeight = gtk_widget_get_allocated_height(area_) * scale;
  bool fresh = false;
  if (image_ == nullptr || cairo_image_surface_get_width(image_) != pixelWidth ||
      cairo_image_surface_get_height(image_) != pixelHeight) {
    if (image_ != nullptr) cairo_surface_destroy(image_);
    // Similar to the window: on X11 a shared-memory image that reaches the server uncopied. Its
    // size is given in device pixels; the scale only tells cairo how they map to logical ones.
    image_ = gdk_window_create_similar_image_surface(
        gtk_widget_get_window(area_), CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight, scale);
    fresh = true;
  }
  cairo_surface_flush(image_);
  auto* pixels = reinterpret_cast<ULONG*>(cairo_image_surface_get_data(image_));
  const int stride = cairo_image_surface_get_stride(image_);
  if (pixels != nullptr && cairo_image_surface_get_width(image_) == pixelWidth &&
      cairo_image_surface_get_height(image_) == pixelHeight) {
    if (client_.Expand(pixels, stride, pixelWidth, pixelHeight)) {
      cairo_surface_mark_dirty(image_);
    } else if (fresh) {
      // A pass is writing the surface; its end brings another draw.
      for (int row = 0; row < pixelHeight; ++row) {
        auto* line =
            reinterpret_cast<ULONG*>(reinterpret_cast<unsigned char*>(pixels) + row * stride);
        std::fill(line, line + pixelWidth, client_.BlankRgb());
      }
      cairo_surface_mark_dirty(image_);
    }
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image_, 0, 0);
  cairo_paint(cr);
}

void AreaPresenter::SetHidden(bool* flag, bool value) {
  const bool was = Hidden();
  *flag = value;
  // Hidden, the ticks may not even reach Present: whatever the window showed is old by the time
  // it is seen again.
  if (Hidden()) missed_ = true;
  // Before presenting, so that a tick from now on wakes the main thread again.
  ReportHidden();
  // Shown again: the client's current colours at once, not at the cycler's next turn.
  if (was && !Hidden() && missed_) Present();
}

void AreaPresenter::ReportHidden() {
  const bool hidden = X11Road() && Hidden();
  if (hidden == reportedHidden_) return;
  reportedHidden_ = hidden;
  hiddenChanged_(hidden);
}

gboolean AreaPresenter::OnVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* self = static_cast<AreaPresenter*>(data);
  self->SetHidden(&self->obscured_, event->state == GDK_VISIBILITY_FULLY_OBSCURED);
  return FALSE;
}

gboolean AreaPresenter::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<AreaPresenter*>(data);
  // Minimized, and (on X11) hidden by the window manager, for instance on another workspace.
  self->SetHidden(&self->iconified_, (event->new_window_state & (GDK_WINDOW_STATE_ICONIFIED |
                                                                 GDK_WINDOW_STATE_WITHDRAWN)) != 0);
  return FALSE;
}

gboolean AreaPresenter::OnUnmap(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<AreaPresenter*>(data);
  self->SetHidden(&self->unmapped_, true);
  return FALSE;
}

gboolean AreaPresenter::OnMapEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<AreaPresenter*>(data);
  self->SetHidden(&self->unmapped_, false);
  return FALSE;
}

}  // namespace platform::driver::gtk
