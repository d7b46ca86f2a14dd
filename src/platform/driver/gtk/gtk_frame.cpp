#include "driver/gtk/gtk_frame.h"

#include <gdk/gdkkeysyms.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>

#include "driver/gtk/gtk_driver.h"
#include "driver/gtk/system_menu.h"
#include "platform/window.h"

namespace platform::driver::gtk {
namespace {

// The client size a new frame asks the shell for, in logical pels.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// How long the window manager may take to answer a change of state before the request is given
// up (it refused, or there is none).
constexpr guint kAnswerMs = 2000;

// Composited always, never shown straight while full screen. Every pel of the figure changes at
// every tick, so a compositing manager takes the full-screen window out of compositing after a
// while (mutter: after about a hundred pictures that each changed the whole window), and mutter 43
// puts it back on leaving full screen with the full screen's frame extents: it shows the window
// squeezed into its frame, shadows and all, until another window maps. A window that was never
// taken out comes back as it was. _NET_WM_BYPASS_COMPOSITOR 2: never take it out.
void OnRealizeKeepComposited(GtkWidget* window, gpointer) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  if (!GDK_IS_X11_WINDOW(gdkWindow)) return;
  Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
  const long never = 2;
  XChangeProperty(display, GDK_WINDOW_XID(gdkWindow),
                  gdk_x11_get_xatom_by_name_for_display(gtk_widget_get_display(window),
                                                        "_NET_WM_BYPASS_COMPOSITOR"),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&never),
                  1);
#else
  (void)window;
#endif
}

}  // namespace

GtkFrame::GtkFrame(GtkDriver& driver, const FrameSpec& spec)
    : driver_(driver), frame_(spec.frame), client_(spec.client) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kDefaultWidth, kDefaultHeight);
  gtk_window_set_resizable(GTK_WINDOW(window_), (spec.createFlags & FCF_SIZEBORDER) != 0);

  // The window loaded the theme meanwhile; the title is the first text, its area the first
  // presenter.
  driver_.AwaitEarlyLoads();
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
  presentingArea_ = std::make_unique<PresentingArea>(
      window_, area_, *client_, [this](bool paused) { driver_.FramePaused(paused); },
      [this] { ReportSize(); });

  g_signal_connect(window_, "realize", G_CALLBACK(OnRealizeKeepComposited), nullptr);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(menuButton_, "clicked", G_CALLBACK(OnMenuButton), this);
  gtk_widget_show_all(window_);
}

GtkFrame::~GtkFrame() {
  if (answerTimeout_ != 0) g_source_remove(answerTimeout_);
  driver_.Forget(frame_);
  presentingArea_.reset();
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(menuButton_, this);
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
  gtk_widget_destroy(window_);
}

void GtkFrame::Present() {
  presentingArea_->Present();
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
      Want(maximized_, true);
      break;
    case SC_RESTORE:
      // From full screen, back to what the window was before it (maximized stays maximized).
      if (fullscreen_.state.wanted()) {
        // A maximized window in full screen thus takes two restores: the first leaves full screen,
        // the second ends maximizing.
        Want(fullscreen_, false);
        break;
      }
      Want(maximized_, false);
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

void GtkFrame::ClientPelsFailed(LONG width, LONG height) {
  size_.PelsFailed(width, height);
}

bool GtkFrame::DeliverPending(EventSink& sink) {
  presentingArea_->ReportPaused();  // for the process's sleeps, not the sink
  const bool any = statePending_;
  if (statePending_) {
    statePending_ = false;
    sink.FrameStateChanged(frame_, reportedState_);
  }
  return size_.Deliver(sink, frame_) || any;
}

// Minimized is what the window manager said last, but maximized and full screen are what is
// wanted, so the program hears of those before the window manager answers.
void GtkFrame::ReportState() {
  const FrameState state{iconified_, maximized_.state.wanted(), fullscreen_.state.wanted()};
  if (state.minimized == reportedState_.minimized && state.maximized == reportedState_.maximized &&
      state.fullscreen == reportedState_.fullscreen) {
    return;
  }
  reportedState_ = state;
  statePending_ = true;
  if (EventSink* sink = driver_.sink()) DeliverPending(*sink);
}

void GtkFrame::ReportSize() {
  if (!size_.Changed(presentingArea_->DeviceSize())) return;
  if (EventSink* sink = driver_.sink()) DeliverPending(*sink);
}

gboolean GtkFrame::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkFrame*>(data);
  // The program decides: the close button is the system menu's Close.
  if (EventSink* sink = self->driver_.sink()) sink->MenuChosen(self->frame_, SC_CLOSE);
  // TRUE keeps GTK from destroying the window itself.
  return TRUE;
}

gboolean GtkFrame::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkFrame*>(data);
  // The mask drops Caps Lock and Num Lock, which would otherwise make a plain F11 look modified.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool fullscreen = self->fullscreen_.state.wanted();
  if (modifiers == 0 &&
      (event->keyval == GDK_KEY_F11 || (event->keyval == GDK_KEY_Escape && fullscreen))) {
    // The window manager answers with a new state and the client with a new size: the
    // ordinary course of a resize. Each key turns what the user wants, not what the window
    // manager said last, which lags behind keys that come fast.
    self->Want(self->fullscreen_, !fullscreen);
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
  for (WantedWindowState* wanted : {&self->fullscreen_, &self->maximized_}) {
    // Bits that did not change are no answer and are passed over. When Reported returns true, the
    // wanted state is requested again.
    if ((event->changed_mask & wanted->bit) != 0 &&
        wanted->state.Reported((event->new_window_state & wanted->bit) != 0)) {
      self->Request(*wanted);
    }
  }
  self->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  self->ReportState();
  return FALSE;
}

// The report is made even when no request goes out, since the wanted state may have changed all
// the same.
void GtkFrame::Want(WantedWindowState& wanted, bool on) {
  if (wanted.state.Want(on)) Request(wanted);
  ReportState();
}

void GtkFrame::Request(const WantedWindowState& wanted) {
  (wanted.state.wanted() ? wanted.on : wanted.off)(window());
  ArmAnswerTimeout();
}

// One timer serves both states, and a new request starts it afresh: requests at 0 and 1500 ms
// expire together at 3500 ms.
void GtkFrame::ArmAnswerTimeout() {
  if (answerTimeout_ != 0) g_source_remove(answerTimeout_);
  answerTimeout_ = g_timeout_add(kAnswerMs, OnAnswerTimeout, this);
}

gboolean GtkFrame::OnAnswerTimeout(gpointer data) {
  auto* self = static_cast<GtkFrame*>(data);
  // Returning G_SOURCE_REMOVE ends this source, so its id must not be left for the destructor or
  // ArmAnswerTimeout to remove again.
  self->answerTimeout_ = 0;
  self->fullscreen_.state.Expired();
  self->maximized_.state.Expired();
  self->ReportState();
  return G_SOURCE_REMOVE;
}

void GtkFrame::OnMenuButton(GtkButton*, gpointer data) {
  // This is a copy that we must free, or null when no event is being handled.
  GdkEvent* trigger = gtk_get_current_event();
  static_cast<GtkFrame*>(data)->PopUpSystemMenu(trigger);
  if (trigger != nullptr) gdk_event_free(trigger);
}

void GtkFrame::PopUpSystemMenu(const GdkEvent* trigger) {
  EventSink* sink = driver_.sink();
  if (sink == nullptr) return;
  const HWND frame = frame_;
  GtkDriver& driver = driver_;
  // The choice comes later, so the sink is looked up again then: the pointer held here is good
  // just while the present WaitForEvents runs.
  FillSystemMenu(menu_, sink->SystemMenu(frame), [&driver, frame](USHORT id) {
    if (EventSink* current = driver.sink()) current->MenuChosen(frame, id);
  });
  // The actual state counts here, not the wanted one: the header bar goes when the window really
  // is in full screen.
  if (fullscreen_.state.actual()) {
    // No header bar, so no button to hang it from: the client's top-left corner.
    const GdkRectangle corner{0, 0, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu_), gtk_widget_get_window(area_), &corner,
                           GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  } else {
    gtk_menu_popup_at_widget(GTK_MENU(menu_), menuButton_, GDK_GRAVITY_SOUTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, trigger);
  }
  // Opened from the keyboard, the menu starts with an item selected for the arrow keys; a mouse
  // click leaves it unselected.
  if (trigger == nullptr || trigger->type == GDK_KEY_PRESS) {
    gtk_menu_shell_select_first(GTK_MENU_SHELL(menu_), FALSE);
  }
}

}  // namespace platform::driver::gtk
