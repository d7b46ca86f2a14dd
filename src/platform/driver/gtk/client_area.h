// A frame's drawing area and the presenter that shows the client's pels in it: the one the
// display system's choice gives (presenter/choice: GL, X11 shared memory straight onto the
// area's own X window, or a Wayland subsurface), or, where none works, the toolkit's drawing
// with a cairo image. The area tells the presenter its place and whether it can be seen; it
// knows nothing of the presenter's insides.
//
// Whether the area can be seen is decided here alone: not while the window is minimized,
// unmapped, fully covered, or on another workspace (unmapped, or withdrawn in WM_STATE). A
// presenter told so makes no pictures; the first picture when the area shows again is made at once
// from the client's current colours.
//
// The client's size in device pels is decided here too: the area's logical size at the scale
// its presenter hears from the compositor (on Wayland that may be a fraction), else at the
// toolkit's integer scale. Its edges lie on whole device pels: where the area's do not, the
// client starts a few logical pels right or down and ends a few short, the window's background
// showing there.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "driver/driver.h"
#include "presenter/presenter.h"

namespace platform::driver::gtk {

class ClientArea {
 public:
  // pausedChanged hears when the presenter stops making pictures because nothing of the area
  // can be seen (true), and when it starts again (false); resized when the client's size in
  // device pels may have changed (the area's allocation, the toolkit's scale, the scale the
  // presenter heard), once the presenter is fitted to it. output:
  // the one output the window covers, by name, for a window that cannot move (a layer surface's);
  // else empty.
  ClientArea(GtkWidget* window, GtkWidget* area, PixelSource& client,
             std::function<void(bool paused)> pausedChanged, std::function<void()> resized,
             std::string output = {});
  ~ClientArea();
  ClientArea(const ClientArea&) = delete;
  ClientArea& operator=(const ClientArea&) = delete;

  // The client has a new picture.
  void Present();
  // Tells pausedChanged when the presenter stopped or started making pictures by itself (a
  // compositor's callbacks that stopped coming, or came again): after the events of the main
  // loop.
  void ReportPaused();
  // The client's size in device pels.
  SIZEL DeviceSize() const;

 private:
  static void OnRealize(GtkWidget* area, gpointer self);
  static void OnUnrealize(GtkWidget* area, gpointer self);
  static void OnSizeAllocate(GtkWidget* area, GdkRectangle* allocation, gpointer self);
  static void OnScaleChanged(GObject* area, GParamSpec* property, gpointer self);
  static gboolean OnDraw(GtkWidget* area, cairo_t* cr, gpointer self);
  static gboolean OnVisibility(GtkWidget* area, GdkEventVisibility* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* window, GdkEventWindowState* event, gpointer self);
  static gboolean OnUnmap(GtkWidget* area, GdkEvent* event, gpointer self);
  static gboolean OnMapEvent(GtkWidget* area, GdkEvent* event, gpointer self);
  static gboolean OnProperty(GtkWidget* window, GdkEventProperty* event, gpointer self);

  bool Hidden() const { return iconified_ || obscured_ || unmapped_ || withdrawn_; }
  void SetHidden(bool* flag, bool value);
  presenter::Presenter& Active() const { return own_ ? *own_ : *toolkit_; }
  // Takes a presenter of our own into use, or (null) goes back to the toolkit's.
  void Use(std::unique_ptr<presenter::Presenter> own);
  // After a call into the presenter: one that cannot show the area is replaced by the toolkit's;
  // true when it did.
  bool FallBackIfFailed();
  presenter::Placement Place() const;
  void StartWayland();
  static gboolean OnRescaled(gpointer self);

  GtkWidget* window_;
  GtkWidget* area_;
  PixelSource& client_;
  std::unique_ptr<presenter::Presenter> own_;      // the choice's, while it works
  std::unique_ptr<presenter::Presenter> toolkit_;  // cairo: whenever there is no own_
  bool iconified_ = false;
  bool obscured_ = false;
  bool unmapped_ = true;
  // The X11 window manager took the window off the screen without unmapping it (i3 on another
  // workspace unmaps only its own frame and says WM_STATE Withdrawn).
  bool withdrawn_ = false;
  bool waylandTried_ = false;  // the subsurface was made, or cannot be
  std::function<void(bool)> pausedChanged_;
  std::function<void()> resized_;
  std::string output_;
  bool reportedPaused_ = false;
  // The scale the presenter heard, in 120ths (0: the toolkit's own), and the one in use; told
  // from the main loop, as the presenter may hear it while it is being made or replaced.
  int heardScale120_ = 0;
  int scale120_ = 0;
  guint rescaleSource_ = 0;
};

}  // namespace platform::driver::gtk
