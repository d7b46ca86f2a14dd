// One frame window: a GtkWindow with a header bar (title, system-menu button, minimize,
// maximize and close) over a drawing area that shows the client's pels 1:1 in device pixels.
// F11 fills the monitor with the client alone; F11 or Escape brings the window back.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <memory>

#include "driver/driver.h"
#include "driver/gtk/client_area.h"

namespace platform::driver::gtk {

class GtkDriver;

class GtkFrame final : public FrameView {
 public:
  GtkFrame(GtkDriver& driver, const FrameSpec& spec);
  ~GtkFrame() override;

  void Present() override;
  void FrameCommand(USHORT command) override;

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  // Reports a size the sink could not hear yet; true when there was one.
  bool DeliverPendingSize(EventSink& sink);

 private:
  static void OnSizeAllocate(GtkWidget* area, GdkRectangle* allocation, gpointer self);
  static void OnScaleChanged(GObject* area, GParamSpec* property, gpointer self);
  static gboolean OnDelete(GtkWidget* window, GdkEvent* event, gpointer self);
  static gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* window, GdkEventWindowState* event, gpointer self);
  static void OnMenuButton(GtkButton* button, gpointer self);

  void ReportSize();
  void PopUpSystemMenu(const GdkEvent* trigger);

  GtkDriver& driver_;
  const HWND frame_;
  PixelSource* client_;
  GtkWidget* window_ = nullptr;
  GtkWidget* menuButton_ = nullptr;
  GtkWidget* area_ = nullptr;
  GtkWidget* menu_ = nullptr;
  LONG reportedWidth_ = -1;
  LONG reportedHeight_ = -1;
  bool sizePending_ = false;
  bool fullscreen_ = false;
  std::unique_ptr<ClientArea> clientArea_;
};

}  // namespace platform::driver::gtk
