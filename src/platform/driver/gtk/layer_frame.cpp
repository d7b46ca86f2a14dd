#include "driver/gtk/layer_frame.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>

#include <vector>

#include "driver/gtk/gtk_driver.h"
#include "driver/wayland_output_names.h"
#include "platform/window.h"

namespace platform::driver::gtk {
namespace {

// The monitor the compositor names so, or null.
GdkMonitor* FindMonitor(GdkDisplay* display, const std::string& name) {
  std::vector<GdkMonitor*> monitors;
  std::vector<wl_output*> outputs;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    wl_output* output = gdk_wayland_monitor_get_wl_output(monitor);
    if (output == nullptr) continue;
    monitors.push_back(monitor);
    outputs.push_back(output);
  }
  std::vector<std::string> names;
  if (!NameWaylandOutputs(gdk_wayland_display_get_wl_display(display), outputs, &names)) {
    return nullptr;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return monitors[i];
  }
  return nullptr;
}

}  // namespace

bool InputEndsOverlay(InputEnding& ending, const GdkEvent* event) {
  switch (event->type) {
    case GDK_ENTER_NOTIFY:
      ending.Entered(event->crossing.x, event->crossing.y);
      return ending.ended();
    case GDK_MOTION_NOTIFY:
      return ending.MovedTo(event->motion.x, event->motion.y);
    case GDK_TOUCH_BEGIN:
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_SCROLL:
      return ending.Pressed();
    default:
      return ending.ended();
  }
}

bool LayerShellAvailable(GdkDisplay* display, std::string* missing) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) {
    *missing = "needs a Wayland session";
    return false;
  }
  if (!gtk_layer_is_supported()) {
    *missing = "the compositor has no layer shell (zwlr_layer_shell_v1)";
    return false;
  }
  return true;
}

LayerFrame::LayerFrame(GtkDriver& driver, const FrameSpec& spec, const LayerSpec& layer)
    : driver_(driver), frame_(spec.frame), layer_(layer) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "huewhirl-saver");
  gtk_layer_set_layer(
      window, layer_.overlay ? GTK_LAYER_SHELL_LAYER_OVERLAY : GTK_LAYER_SHELL_LAYER_BACKGROUND);
  for (GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                 GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM}) {
    gtk_layer_set_anchor(window, edge, TRUE);
  }
  gtk_layer_set_exclusive_zone(window, -1);
  gtk_layer_set_keyboard_mode(window, layer_.overlay ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE
                                                     : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  GdkDisplay* display = gtk_widget_get_display(window_);
  monitor_ = FindMonitor(display, layer_.output);
  if (monitor_ == nullptr) {
    // Unplugged between the parent's look and ours: nothing to show, nowhere.
    End(LayerEnd::OutputGone);
    return;
  }
  gtk_layer_set_monitor(window, monitor_);

  // The window loaded the theme meanwhile; its area is the first presenter.
  driver_.AwaitEarlyLoads();
  area_ = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window_), area_);
  presentingArea_ = std::make_unique<PresentingArea>(
      window_, area_, *spec.client, [this](bool paused) { driver_.FramePaused(paused); },
      [this] { ReportSize(); }, layer_.output);
  g_signal_connect(window_, "realize", G_CALLBACK(OnRealize), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(display, "monitor-removed", G_CALLBACK(OnMonitorRemoved), this);
  if (layer_.overlay) {
    gtk_widget_add_events(window_, GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK | GDK_SCROLL_MASK |
                                       GDK_TOUCH_MASK | GDK_POINTER_MOTION_MASK |
                                       GDK_ENTER_NOTIFY_MASK);
    for (const char* signal : {"key-press-event", "button-press-event", "scroll-event",
                               "touch-event", "motion-notify-event", "enter-notify-event"}) {
      g_signal_connect(window_, signal, G_CALLBACK(OnInput), this);
    }
  }
  gtk_widget_show_all(window_);
}

LayerFrame::~LayerFrame() {
  driver_.Forget(frame_);
  // The layer surface is unmapped before the presenter's subsurface goes: phoc 0.24 crashes
  // when a mapped layer surface's subsurface is destroyed.
  UnmapLayer();
  presentingArea_.reset();
  g_signal_handlers_disconnect_by_data(gtk_widget_get_display(window_), this);
  if (area_ != nullptr) g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
}

void LayerFrame::UnmapLayer() {
  GdkWindow* window = gtk_widget_get_window(window_);
  wl_surface* surface = window != nullptr ? gdk_wayland_window_get_wl_surface(window) : nullptr;
  if (surface == nullptr) return;
  // A null buffer unmaps a layer surface; the toolkit destroys it right after.
  wl_surface_attach(surface, nullptr, 0, 0);
  wl_surface_commit(surface);
}

void LayerFrame::Present() {
  if (presentingArea_) presentingArea_->Present();
}

void LayerFrame::ClientPelsFailed(LONG width, LONG height) {
  size_.PelsFailed(width, height);
}

bool LayerFrame::DeliverPending(EventSink& sink) {
  if (presentingArea_) presentingArea_->ReportPaused();  // for the process's sleeps, not the sink
  bool any = size_.Deliver(sink, frame_);
  if (ending_ && !endReported_) {
    endReported_ = true;
    sink.MenuChosen(frame_, SC_CLOSE);
    any = true;
  }
  return any;
}

void LayerFrame::ReportSize() {
  if (!size_.Changed(presentingArea_->DeviceSize())) return;
  if (EventSink* sink = driver_.sink()) DeliverPending(*sink);
}

void LayerFrame::End(LayerEnd why) {
  if (ending_) return;
  ending_ = true;
  if (layer_.ending) layer_.ending(why);
  if (EventSink* sink = driver_.sink()) DeliverPending(*sink);
}

void LayerFrame::OnRealize(GtkWidget* window, gpointer data) {
  if (!static_cast<LayerFrame*>(data)->layer_.overlay) return;
  // A screen saver shows no pointer over the figure.
  GdkCursor* blank = gdk_cursor_new_for_display(gtk_widget_get_display(window), GDK_BLANK_CURSOR);
  gdk_window_set_cursor(gtk_widget_get_window(window), blank);
  g_object_unref(blank);
}

gboolean LayerFrame::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // The compositor closed the surface: its output went.
  static_cast<LayerFrame*>(data)->End(LayerEnd::OutputGone);
  return TRUE;
}

void LayerFrame::OnMonitorRemoved(GdkDisplay*, GdkMonitor* monitor, gpointer data) {
  auto* self = static_cast<LayerFrame*>(data);
  if (monitor == self->monitor_) {
    self->End(LayerEnd::OutputGone);
  } else if (self->layer_.overlay) {
    self->ClaimKeyboard();
  }
}

void LayerFrame::ClaimKeyboard() {
  GdkWindow* window = gtk_widget_get_window(window_);
  wl_surface* surface = window != nullptr ? gdk_wayland_window_get_wl_surface(window) : nullptr;
  if (surface == nullptr) return;
  // The surface that had the keyboard may have gone with that output. sway 1.7 then gives it to
  // no other layer surface until one commits its keyboard interactivity again, and kwin
  // activates one whose interactivity changes to taking it (phoc hands it on by itself). So each
  // overlay asks again, in two commits, each a change.
  GtkWindow* gtk = GTK_WINDOW(window_);
  gtk_layer_set_keyboard_mode(gtk, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  wl_surface_commit(surface);
  gtk_layer_set_keyboard_mode(gtk, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
  wl_surface_commit(surface);
}

gboolean LayerFrame::OnInput(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<LayerFrame*>(data);
  if (InputEndsOverlay(self->input_, event)) self->End(LayerEnd::Input);
  return TRUE;
}

}  // namespace platform::driver::gtk
