#include "driver/gtk/gtk_frame.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "driver/gtk/gtk_display.h"
#include "driver/gtk/system_menu.h"
#include "platform/window.h"

namespace platform::driver::gtk {
namespace {

// The client size a new frame asks the shell for, in logical pixels.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

}  // namespace

GtkFrame::GtkFrame(GtkDisplay& display, const FrameSpec& spec)
    : display_(display), frame_(spec.frame), client_(spec.client) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kDefaultWidth, kDefaultHeight);
  gtk_window_set_resizable(GTK_WINDOW(window_), (spec.createFlags & FCF_SIZEBORDER) != 0);

  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(header), spec.title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), ":minimize,maximize,close");
  menuButton_ = gtk_button_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(menuButton_, "System menu (F10)");
  gtk_widget_set_can_focus(menuButton_, FALSE);
  gtk_header_bar_pack_start(GTK_HEADER_BAR(header), menuButton_);
  gtk_window_set_titlebar(GTK_WINDOW(window_), header);

  area_ = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window_), area_);
  menu_ = gtk_menu_new();
  g_object_ref_sink(menu_);
  gtk_menu_attach_to_widget(GTK_MENU(menu_), menuButton_, nullptr);

  g_signal_connect(area_, "realize", G_CALLBACK(OnRealize), this);
  g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(area_, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
  g_signal_connect(area_, "notify::scale-factor", G_CALLBACK(OnScaleChanged), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(menuButton_, "clicked", G_CALLBACK(OnMenuButton), this);
  gtk_widget_show_all(window_);
}

GtkFrame::~GtkFrame() {
  display_.Forget(frame_);
  x11_.reset();
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(menuButton_, this);
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
  gtk_widget_destroy(window_);
  if (image_ != nullptr) cairo_surface_destroy(image_);
}

void GtkFrame::Present() {
  if (x11_) {
    if (!gtk_widget_get_mapped(area_)) return;
    const int scale = gtk_widget_get_scale_factor(area_);
    if (x11_->Present(*client_, gtk_widget_get_allocated_width(area_) * scale,
                      gtk_widget_get_allocated_height(area_) * scale)) {
      return;
    }
    x11_.reset();
  }
  gtk_widget_queue_draw(area_);
}

void GtkFrame::OnRealize(GtkWidget* area, gpointer data) {
  GdkWindow* window = gtk_widget_get_window(area);
  if (!GDK_IS_X11_WINDOW(window) || !gdk_window_ensure_native(window)) return;
  static_cast<GtkFrame*>(data)->x11_ = x11::X11Presenter::Create(
      gdk_x11_display_get_xdisplay(gdk_window_get_display(window)), gdk_x11_window_get_xid(window));
}

void GtkFrame::FrameCommand(USHORT command) {
  GtkWindow* window = GTK_WINDOW(window_);
  GdkDisplay* gdkDisplay = gtk_widget_get_display(window_);
  gint x = 0, y = 0;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdkDisplay));
  if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
  switch (command) {
    case SC_MINIMIZE:
      gtk_window_iconify(window);
      break;
    case SC_MAXIMIZE:
      gtk_window_maximize(window);
      break;
    case SC_RESTORE:
      // From full screen, back to what the window was before it (maximized stays maximized).
      if (fullscreen_) {
        gtk_window_unfullscreen(window);
        break;
      }
      if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
      gtk_window_deiconify(window);
      gtk_window_present(window);
      break;
    case SC_MOVE:
      // Button 0: the window manager moves the window with the keyboard or the pointer.
      gtk_window_begin_move_drag(window, 0, x, y, GDK_CURRENT_TIME);
      break;
    case SC_SIZE:
      gtk_window_begin_resize_drag(window, GDK_WINDOW_EDGE_SOUTH_EAST, 0, x, y, GDK_CURRENT_TIME);
      break;
    default:
      break;
  }
}

bool GtkFrame::DeliverPendingSize(EventSink& sink) {
  if (!sizePending_) return false;
  sizePending_ = false;
  sink.ClientResized(frame_, reportedWidth_, reportedHeight_);
  return true;
}

void GtkFrame::ReportSize() {
  const int scale = gtk_widget_get_scale_factor(area_);
  const LONG width = gtk_widget_get_allocated_width(area_) * scale;
  const LONG height = gtk_widget_get_allocated_height(area_) * scale;
  if (width == reportedWidth_ && height == reportedHeight_) return;
  reportedWidth_ = width;
  reportedHeight_ = height;
  sizePending_ = true;
  if (EventSink* sink = display_.sink()) DeliverPendingSize(*sink);
}

gboolean GtkFrame::OnDraw(GtkWidget* area, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkFrame*>(data);
  const int scale = gtk_widget_get_scale_factor(area);
  const int width = gtk_widget_get_allocated_width(area);
  const int height = gtk_widget_get_allocated_height(area);
  const int pixelWidth = width * scale, pixelHeight = height * scale;
  bool fresh = false;
  if (self->image_ == nullptr || self->imageWidth_ != pixelWidth ||
      self->imageHeight_ != pixelHeight) {
    if (self->image_ != nullptr) cairo_surface_destroy(self->image_);
    // Similar to the window: on X11 a shared-memory image that reaches the server uncopied. Its
    // size is given in device pixels; the scale only tells cairo how they map to logical ones.
    self->image_ = gdk_window_create_similar_image_surface(
        gtk_widget_get_window(area), CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight, scale);
    self->imageWidth_ = cairo_image_surface_get_width(self->image_);
    self->imageHeight_ = cairo_image_surface_get_height(self->image_);
    fresh = true;
  }
  cairo_surface_flush(self->image_);
  auto* pixels = reinterpret_cast<ULONG*>(cairo_image_surface_get_data(self->image_));
  const int stride = cairo_image_surface_get_stride(self->image_);
  if (pixels != nullptr && self->imageWidth_ == pixelWidth && self->imageHeight_ == pixelHeight) {
    if (self->client_->Expand(pixels, stride, pixelWidth, pixelHeight)) {
      cairo_surface_mark_dirty(self->image_);
    } else if (fresh) {
      // A pass is writing the surface; its end brings another draw.
      for (int row = 0; row < pixelHeight; ++row) {
        auto* line =
            reinterpret_cast<ULONG*>(reinterpret_cast<unsigned char*>(pixels) + row * stride);
        std::fill(line, line + pixelWidth, self->client_->BlankRgb());
      }
      cairo_surface_mark_dirty(self->image_);
    }
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, self->image_, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

void GtkFrame::OnSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data) {
  static_cast<GtkFrame*>(data)->ReportSize();
}

void GtkFrame::OnScaleChanged(GObject*, GParamSpec*, gpointer data) {
  static_cast<GtkFrame*>(data)->ReportSize();
}

gboolean GtkFrame::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkFrame*>(data);
  // The program decides: the close button is the system menu's Close.
  if (EventSink* sink = self->display_.sink()) sink->MenuChosen(self->frame_, SC_CLOSE);
  return TRUE;
}

gboolean GtkFrame::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkFrame*>(data);
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers == 0 &&
      (event->keyval == GDK_KEY_F11 || (event->keyval == GDK_KEY_Escape && self->fullscreen_))) {
    // The window manager answers with a new state and the client with a new size: the
    // ordinary road of a resize.
    if (self->fullscreen_) {
      gtk_window_unfullscreen(self->window());
    } else {
      gtk_window_fullscreen(self->window());
    }
    return TRUE;
  }
  const bool f10 = event->keyval == GDK_KEY_F10 && modifiers == 0;
  const bool altSpace = event->keyval == GDK_KEY_space && modifiers == GDK_MOD1_MASK;
  if (!f10 && !altSpace) return FALSE;
  self->PopUpSystemMenu(reinterpret_cast<GdkEvent*>(event));
  return TRUE;
}

gboolean GtkFrame::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkFrame*>(data);
  self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void GtkFrame::OnMenuButton(GtkButton*, gpointer data) {
  GdkEvent* trigger = gtk_get_current_event();
  static_cast<GtkFrame*>(data)->PopUpSystemMenu(trigger);
  if (trigger != nullptr) gdk_event_free(trigger);
}

void GtkFrame::PopUpSystemMenu(const GdkEvent* trigger) {
  EventSink* sink = display_.sink();
  if (sink == nullptr) return;
  const HWND frame = frame_;
  GtkDisplay& display = display_;
  FillSystemMenu(menu_, sink->SystemMenu(frame), [&display, frame](USHORT id) {
    if (EventSink* current = display.sink()) current->MenuChosen(frame, id);
  });
  if (fullscreen_) {
    // No header bar, so no button to hang it from: the client's top-left corner.
    const GdkRectangle corner{0, 0, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu_), gtk_widget_get_window(area_), &corner,
                           GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  } else {
    gtk_menu_popup_at_widget(GTK_MENU(menu_), menuButton_, GDK_GRAVITY_SOUTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, trigger);
  }
  if (trigger == nullptr || trigger->type == GDK_KEY_PRESS) {
    gtk_menu_shell_select_first(GTK_MENU_SHELL(menu_), FALSE);
  }
}

}  // namespace platform::driver::gtk
