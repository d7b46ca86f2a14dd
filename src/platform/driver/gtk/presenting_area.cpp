#include "driver/gtk/presenting_area.h"

#include <algorithm>

#include "presenter/cairo/cairo_presenter.h"
#include "presenter/presenter_log.h"
#include "presenter/wayland_surface/scale.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

#include "presenter/choice/x11_choice.h"
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>

#include "presenter/choice/wayland_choice.h"
#endif

namespace platform::driver::gtk {

namespace wayland_scale = presenter::wayland_scale;

PresentingArea::PresentingArea(GtkWidget* window, GtkWidget* area, PixelSource& client,
                               std::function<void(bool paused)> pausedChanged,
                               std::function<void()> resized, std::string output)
    : window_(window),
      area_(area),
      client_(client),
      pausedChanged_(std::move(pausedChanged)),
      resized_(std::move(resized)),
      output_(std::move(output)) {
  gtk_widget_add_events(area_, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(area_, "realize", G_CALLBACK(OnRealize), this);
  g_signal_connect(area_, "unrealize", G_CALLBACK(OnUnrealize), this);
  g_signal_connect(area_, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
  g_signal_connect(area_, "notify::scale-factor", G_CALLBACK(OnScaleChanged), this);
  // Before the toolkit presenter's own handler, which paints only when ours lets it.
  g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(area_, "visibility-notify-event", G_CALLBACK(OnVisibility), this);
  g_signal_connect(area_, "map-event", G_CALLBACK(OnMapEvent), this);
  g_signal_connect(area_, "unmap-event", G_CALLBACK(OnUnmap), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(OnMapEvent), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(OnUnmap), this);
  gtk_widget_add_events(window_, GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(window_, "property-notify-event", G_CALLBACK(OnProperty), this);
  UseToolkit();
}

PresentingArea::~PresentingArea() {
  if (rescaleSource_ != 0) g_source_remove(rescaleSource_);
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  if (reportedPaused_) pausedChanged_(false);
  presenter_.reset();
}

void PresentingArea::Present() {
  StartWayland();
  presenter_->Present();
  ReportPaused();
}

void PresentingArea::Walk(presenter::PresenterList systemList) {
  systemList.push_back({"cairo", "the toolkit's drawing", false, [this](presenter::Attempt*) {
                          UseToolkitScale();
                          return presenter::MakeCairoPresenter(area_, client_);
                        }});
  Use(presenter::TakeFirstThatStarts(std::move(systemList)));
}

void PresentingArea::UseToolkit() {
  UseToolkitScale();
  Use(presenter::MakeCairoPresenter(area_, client_));
}

void PresentingArea::Use(std::unique_ptr<presenter::Presenter> presenter) {
  presenter_ = std::move(presenter);
  placement_ = Place();
  presenter_->Fit(placement_);
  presenter_->SetHidden(Hidden());
  ReportPaused();
}

void PresentingArea::UseToolkitScale() {
  heardScale120_ = 0;
  if (scale120_ != 0 && rescaleSource_ == 0) rescaleSource_ = g_idle_add(OnRescaled, this);
}

void PresentingArea::Refit() {
  placement_ = Place();
  presenter_->Fit(placement_);
}

void PresentingArea::ReportPaused() {
  const bool paused = presenter_->Paused();
  if (paused == reportedPaused_) return;
  reportedPaused_ = paused;
  pausedChanged_(paused);
}

presenter::Placement PresentingArea::Place() const {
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
  GtkAllocation area;
  gtk_widget_get_allocation(area_, &area);
  const int integer = gtk_widget_get_scale_factor(area_);
  const int scale120 = scale120_ > 0 ? scale120_ : integer * wayland_scale::kDenominator;
  // The compositor puts the window (the toplevel less its shadows, where the title bar starts)
  // on a whole device pel; the client's corner goes to the next logical position that the scale
  // maps to one too, its far edges to the last before the area's, so that each of its pels
  // covers one device pel.
  int originX = 0, originY = 0;
  GtkWidget* titlebar = gtk_window_get_titlebar(GTK_WINDOW(window_));
  if (titlebar != nullptr && gtk_widget_get_mapped(titlebar)) {  // none in full screen
    GtkAllocation title;
    gtk_widget_get_allocation(titlebar, &title);
    originX = title.x;
    originY = title.y;
  }
  presenter::Placement placement;
  placement.logicalX = originX + wayland_scale::OnWholePel(x - originX, scale120);
  placement.logicalY = originY + wayland_scale::OnWholePel(y - originY, scale120);
  const int right = originX + wayland_scale::OnWholePelBelow(x + area.width - originX, scale120);
  const int bottom = originY + wayland_scale::OnWholePelBelow(y + area.height - originY, scale120);
  placement.logicalWidth = std::max(right - placement.logicalX, 0);
  placement.logicalHeight = std::max(bottom - placement.logicalY, 0);
  placement.deviceWidth = wayland_scale::DevicePels(placement.logicalWidth, scale120);
  placement.deviceHeight = wayland_scale::DevicePels(placement.logicalHeight, scale120);
  placement.scale = scale120 % wayland_scale::kDenominator == 0
                        ? scale120 / wayland_scale::kDenominator
                        : integer;
  return placement;
}

gboolean PresentingArea::OnRescaled(gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  self->rescaleSource_ = 0;
  if (self->heardScale120_ == self->scale120_) return G_SOURCE_REMOVE;
  self->scale120_ = self->heardScale120_;
  self->Refit();
  // A new position of the subsurface takes effect with the toolkit's next commit of the window.
  gtk_widget_queue_draw(self->window_);
  self->resized_();
  return G_SOURCE_REMOVE;
}

void PresentingArea::OnRealize(GtkWidget* area, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  GdkWindow* window = gtk_widget_get_window(area);
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(window) && gdk_window_ensure_native(window)) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
    const Window xid = gdk_x11_window_get_xid(window);
    presenter::PresenterList list = presenter::X11Presenters(display, xid, self->client_);
    for (presenter::Candidate& candidate : list) {
      candidate.make = [make = std::move(candidate.make), window, area](presenter::Attempt* a) {
        auto made = make(a);
        if (made) {
          // Our pels go straight to the window: the toolkit neither clears it (the server keeps
          // what we put there) nor paints it through a buffer of its own.
          G_GNUC_BEGIN_IGNORE_DEPRECATIONS
          gdk_window_set_background_pattern(window, nullptr);
          gtk_widget_set_double_buffered(area, FALSE);
          G_GNUC_END_IGNORE_DEPRECATIONS
          gtk_widget_set_app_paintable(area, TRUE);
        }
        return made;
      };
    }
    self->Walk(std::move(list));
  }
#endif
  (void)window;
  (void)self;
}

void PresentingArea::OnUnrealize(GtkWidget*, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  self->UseToolkit();
  self->waylandTried_ = false;
  self->drawn_ = false;
}

// Once, when the toplevel's surface exists and the toolkit has committed its first picture: the
// first picture after that asks for it. A subsurface made before its parent's first picture
// crashes phoc 0.24 when the client goes, even by SIGKILL (its objects then go in the order of
// their ids, the subsurface's before its parent's).
void PresentingArea::StartWayland() {
  if (waylandTried_ || !drawn_) return;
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
  GtkWidget* toplevelWidget = window_;
  PixelSource& client = client_;
  presenter::WaylandParent on;
  on.display = gdk_wayland_display_get_wl_display(display);
  on.compositor = gdk_wayland_display_get_wl_compositor(display);
  on.surface = parent;
  on.commitParent = [toplevelWidget] { gtk_widget_queue_draw(toplevelWidget); };
  on.rescaled.output = output_;
  on.rescaled.changed = [this](wayland_scale::Chosen chosen) {
    // Beside the line naming the presenter chosen.
    presenter::SayDebug("scale: %d/%d (%s)", chosen.scale120, wayland_scale::kDenominator,
                        wayland_scale::SourceName(chosen.source));
    heardScale120_ = chosen.scale120;
    if (rescaleSource_ == 0) rescaleSource_ = g_idle_add(OnRescaled, this);
  };
  // A subsurface appears with the toolkit's next commit of the window.
  Walk(presenter::WaylandPresenters(on, client));
#else
  waylandTried_ = true;
#endif
}

// The presenter is fitted before the frame hears the client's new size.
void PresentingArea::OnSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  self->Refit();
  self->resized_();
}

void PresentingArea::OnScaleChanged(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  self->Refit();
  self->resized_();
}

gboolean PresentingArea::OnDraw(GtkWidget*, cairo_t*, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  // The toolkit commits this frame's picture before the main loop runs anything else.
  self->drawn_ = true;
  // False lets the toolkit's drawing paint, when it is the one presenting.
  return self->presenter_->ContentsLost() ? TRUE : FALSE;
}

void PresentingArea::SetHidden(bool* flag, bool value) {
  const bool was = Hidden();
  *flag = value;
  presenter_->SetHidden(Hidden());
  // Before presenting, so that a tick from now on wakes the main thread again.
  ReportPaused();
  // Shown again: the client's current colours at once, not at the cycler's next turn.
  if (was && !Hidden()) Present();
}

gboolean PresentingArea::OnVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  self->SetHidden(&self->obscured_, event->state == GDK_VISIBILITY_FULLY_OBSCURED);
  return FALSE;
}

gboolean PresentingArea::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  // Minimized, and (on X11) hidden by the window manager, for instance on another workspace.
  self->SetHidden(&self->iconified_, (event->new_window_state & (GDK_WINDOW_STATE_ICONIFIED |
                                                                 GDK_WINDOW_STATE_WITHDRAWN)) != 0);
  return FALSE;
}

gboolean PresentingArea::OnUnmap(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  self->SetHidden(&self->unmapped_, true);
  return FALSE;
}

gboolean PresentingArea::OnMapEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<PresentingArea*>(data);
  self->SetHidden(&self->unmapped_, false);
  return FALSE;
}

gboolean PresentingArea::OnProperty(GtkWidget* window, GdkEventProperty* event, gpointer data) {
#ifdef GDK_WINDOWING_X11
  auto* self = static_cast<PresentingArea*>(data);
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  if (event->atom != gdk_atom_intern_static_string("WM_STATE") || !GDK_IS_X11_WINDOW(gdkWindow)) {
    return FALSE;
  }
  // ICCCM: WM_STATE's first word, 0 Withdrawn, 1 Normal, 3 Iconic. Gone (the window manager
  // let go of the window) says nothing: the window's own unmapping does.
  long state = 1;
  if (event->state == GDK_PROPERTY_NEW_VALUE) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdkWindow));
    const Atom wmState =
        gdk_x11_atom_to_xatom_for_display(gdk_window_get_display(gdkWindow), event->atom);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, gdk_x11_window_get_xid(gdkWindow), wmState, 0, 1, False,
                           wmState, &type, &format, &count, &after, &value) == Success &&
        type == wmState && format == 32 && count == 1) {
      state = *reinterpret_cast<long*>(value);
    }
    if (value != nullptr) XFree(value);
  }
  self->SetHidden(&self->withdrawn_, state == 0 || state == 3);
#else
  (void)window;
  (void)event;
  (void)data;
#endif
  return FALSE;
}

}  // namespace platform::driver::gtk
