// One frame as a Wayland layer surface (gtk-layer-shell) covering one output: the client alone,
// anchored to every edge, over what other surfaces reserve (exclusive zone -1). On the overlay
// layer it takes the keyboard and ends at the first input (driver/input_ending.h), a screen
// saver; on the background layer it takes none, a live wallpaper. No title, menu or box.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "driver/driver.h"
#include "driver/gtk/presenting_area.h"
#include "driver/gtk/size_report.h"
#include "driver/gtk/toolkit_frame.h"
#include "driver/input_ending.h"

namespace platform::driver::gtk {

class GtkDriver;

// Why a layer frame closes by itself.
enum class LayerEnd {
  Input,       // the user did something (overlay only)
  OutputGone,  // its output was unplugged, or was not there when it started
};

struct LayerSpec {
  bool overlay = true;  // the overlay layer, ended by input; else the background, until closed
  std::string output;   // the output's name (driver/wayland_output_names.h)
  // Hears why, once, before the frame reports its close.
  std::function<void(LayerEnd)> ending;
  // When set, hears that the display cannot be opened, in place of the line on stderr.
  std::function<void()> cannotOpen;
};

// The driver's input seam: whether the event, after those before it, ends an overlay.
bool InputEndsOverlay(InputEnding& ending, const GdkEvent* event);

// Whether this display can show layer surfaces; false with a one-line reason in *missing.
bool LayerShellAvailable(GdkDisplay* display, std::string* missing);

class LayerFrame final : public ToolkitFrame {
 public:
  LayerFrame(GtkDriver& driver, const FrameSpec& spec, const LayerSpec& layer);
  ~LayerFrame() override;

  void Present() override;
  // The compositor places and sizes it.
  void FrameCommand(USHORT) override {}
  void ClientPelsFailed(LONG width, LONG height) override;
  GtkWindow* window() const override { return GTK_WINDOW(window_); }
  bool DeliverPending(EventSink& sink) override;

 private:
  static void OnRealize(GtkWidget* window, gpointer self);
  static gboolean OnDelete(GtkWidget* window, GdkEvent* event, gpointer self);
  static gboolean OnInput(GtkWidget* window, GdkEvent* event, gpointer self);
  static void OnMonitorRemoved(GdkDisplay* display, GdkMonitor* monitor, gpointer self);

  void ReportSize();
  void UnmapLayer();
  // The overlay takes the keyboard again, after another output went.
  void ClaimKeyboard();
  // Once: says why, then closes as the program's Close does.
  void End(LayerEnd why);

  GtkDriver& driver_;
  const HWND frame_;
  LayerSpec layer_;
  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  GdkMonitor* monitor_ = nullptr;
  bool ending_ = false;
  bool endReported_ = false;
  InputEnding input_;
  std::unique_ptr<PresentingArea> presentingArea_;
  SizeReport size_;
};

}  // namespace platform::driver::gtk
