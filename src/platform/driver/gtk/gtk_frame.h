// One frame window: a GtkWindow with a header bar (title, system-menu button, minimize,
// maximize and close) over a drawing area that shows the client's pels 1:1 in device pels.
// F11 fills the monitor with the client alone; F11 or Escape brings the window back. However fast
// the keys come, the window ends as their count says.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <memory>

#include "driver/driver.h"
#include "driver/gtk/presenting_area.h"
#include "driver/gtk/size_report.h"
#include "driver/gtk/toolkit_frame.h"
#include "driver/gtk/wanted_state.h"

namespace platform::driver::gtk {

class GtkDriver;

class GtkFrame final : public ToolkitFrame {
 public:
  GtkFrame(GtkDriver& driver, const FrameSpec& spec);
  ~GtkFrame() override;

  void Present() override;
  void FrameCommand(USHORT command) override;
  void ClientPelsFailed(LONG width, LONG height) override;

  GtkWindow* window() const override { return GTK_WINDOW(window_); }
  bool DeliverPending(EventSink& sink) override;

 private:
  static gboolean OnDelete(GtkWidget* window, GdkEvent* event, gpointer self);
  static gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* window, GdkEventWindowState* event, gpointer self);
  static void OnMenuButton(GtkButton* button, gpointer self);

  void ReportSize();
  // Tells the sink how the frame is shown, as the user last asked for it.
  void ReportState();
  void PopUpSystemMenu(const GdkEvent* trigger);
  // A state of the window that the user turns on and off and the window manager carries out.
  struct WantedWindowState {
    WantedState state;
    GdkWindowState bit;
    void (*on)(GtkWindow*);
    void (*off)(GtkWindow*);
  };
  // The user wants it on or off; the window manager hears it when no earlier request is still
  // on its way.
  void Want(WantedWindowState& wanted, bool on);
  void Request(const WantedWindowState& wanted);
  // Gives up on requests that had no answer in time.
  void ArmAnswerTimeout();
  static gboolean OnAnswerTimeout(gpointer self);

  GtkDriver& driver_;
  const HWND frame_;
  PixelSource* client_;
  GtkWidget* window_ = nullptr;
  GtkWidget* menuButton_ = nullptr;
  GtkWidget* area_ = nullptr;
  GtkWidget* menu_ = nullptr;
  WantedWindowState fullscreen_{WantedState{}, GDK_WINDOW_STATE_FULLSCREEN, gtk_window_fullscreen,
                                gtk_window_unfullscreen};
  WantedWindowState maximized_{WantedState{}, GDK_WINDOW_STATE_MAXIMIZED, gtk_window_maximize,
                               gtk_window_unmaximize};
  bool iconified_ = false;
  FrameState reportedState_;
  bool statePending_ = false;
  guint answerTimeout_ = 0;
  std::unique_ptr<PresentingArea> presentingArea_;
  SizeReport size_;
};

}  // namespace platform::driver::gtk
