// A frame's drawing area and the presenter that shows the client's pels in it: the first of the
// display system's list that starts (presenter/choice: GL, X11 shared memory straight onto the
// area's own X window, or a Wayland subsurface), the toolkit's drawing with a cairo image last,
// which is all there is until the window exists. The area tells the presenter its place and
// whether it can be seen; it knows nothing of the presenter's insides.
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
#include "presenter/choice/presenter_list.h"

namespace platform::driver::gtk {

class PresentingArea {
 public:
  // pausedChanged hears when the presenter stops making pictures because nothing of the area
  // can be seen (true), and when it starts again (false); resized when the client's size in
  // device pels may have changed (the area's allocation, the toolkit's scale, the scale the
  // presenter heard), once the presenter is fitted to it. output:
  // the one output the window covers, by name, for a window that cannot move (a layer surface's);
  // else empty.
  PresentingArea(GtkWidget* window, GtkWidget* area, PixelSource& client,
                 std::function<void(bool paused)> pausedChanged, std::function<void()> resized,
                 std::string output = {});
  ~PresentingArea();
  PresentingArea(const PresentingArea&) = delete;
  PresentingArea& operator=(const PresentingArea&) = delete;

  // The client has a new picture.
  void Present();
  // Tells pausedChanged when the presenter stopped or started making pictures by itself (a
  // compositor's callbacks that stopped coming, or came again): after the events of the main
  // loop.
  void ReportPaused();
  // The client's size in device pels, as last fitted.
  SIZEL DeviceSize() const { return {placement_.deviceWidth, placement_.deviceHeight}; }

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
  // Presents from now on through the first of systemList that starts, the toolkit's drawing
  // last.
  void Walk(presenter::PresenterList systemList);
  // The toolkit's drawing alone, until the window exists.
  void UseToolkit();
  void Use(std::unique_ptr<presenter::Presenter> presenter);
  // The toolkit's drawing takes over: it draws at the toolkit's scale.
  void UseToolkitScale();
  // Places the client anew and fits the presenter to it.
  void Refit();
  presenter::Placement Place() const;
  void StartWayland();
  static gboolean OnRescaled(gpointer self);

  GtkWidget* window_;
  GtkWidget* area_;
  PixelSource& client_;
  std::unique_ptr<presenter::Presenter> presenter_;  // the walk down the list
  presenter::Placement placement_;
  bool iconified_ = false;
  bool obscured_ = false;
  bool unmapped_ = true;
  // The X11 window manager took the window off the screen without unmapping it (i3 on another
  // workspace unmaps only its own frame and says WM_STATE Withdrawn).
  bool withdrawn_ = false;
  bool waylandTried_ = false;  // the subsurface was made, or cannot be
  bool drawn_ = false;         // the toolkit has painted the window since it was realized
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
