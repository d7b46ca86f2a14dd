// A subsurface over a toolkit window's client area, for the presenters that fill it themselves
// (shared memory, GL): desynchronized, so that its commits show at once rather than with the
// toolkit's next one; above the parent, said plainly, as not every compositor starts a new
// subsurface on top; taking no input, which passes through to the window below. The
// compositor's frame callbacks pace its pictures.
//
// Where the compositor has viewports, the buffer is the client's device pels at whatever scale
// the output has, shown at the client's logical size (buffer scale 1): a fractional scale shows
// pel for pel. Without them, the buffer scale says the integer scale. The scale itself is
// watched on the subsurface (WaylandScaleWatch) and told to whoever places the client.
//
// Plain libwayland-client. The globals are looked up on a queue of its own, so that the round
// trip dispatches nothing of the toolkit's; what it binds then lives on the default queue, whose
// dispatcher (the toolkit) delivers the callbacks on the presenter's thread.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <functional>
#include <memory>

#include "presenter/presenter.h"
#include "presenter/wayland_surface/scale_watch.h"

struct wp_viewporter;
struct wp_viewport;

namespace platform::presenter {

class WaylandSubsurface {
 public:
  // Null when the compositor has no sub-surfaces or, with shm, no shared memory. repainted
  // hears each frame callback that AskRepaint asked for; rescaled each new scale (also the
  // first, after Make has returned).
  static std::unique_ptr<WaylandSubsurface> Make(wl_display* display, wl_compositor* compositor,
                                                 wl_surface* parent, bool shm,
                                                 std::function<void()> repainted,
                                                 ScaleHearing rescaled);
  ~WaylandSubsurface();
  WaylandSubsurface(const WaylandSubsurface&) = delete;
  WaylandSubsurface& operator=(const WaylandSubsurface&) = delete;

  wl_surface* surface() const { return surface_; }
  wl_shm* shm() const { return shm_; }

  // The client's place from now on; the position takes effect with the parent's next commit.
  void Fit(const Placement& placement);
  int width() const { return fitted_.width; }    // device pels
  int height() const { return fitted_.height; }  // device pels
  // Whether the buffer is shown through a viewport (at buffer scale 1).
  bool viewported() const { return viewport_ != nullptr; }
  // Whether the client has taken the fitted size and it is not empty: a picture of its old pels
  // at the new size would show a figure that is about to change.
  bool SizeTaken(const PixelSource& client) const;

  // Before a commit of a buffer of width x height device pels: its scale, the viewport's
  // destination and the opaque region, where they changed since the last commit
  // (wayland_scale::Show).
  void DescribeBuffer(int width, int height);
  // Takes the picture away, when one is shown: without a buffer the subsurface is not shown, and
  // what lies below, the blank area, is.
  void Hide();
  // The compositor's callback for the next commit: no new picture goes until it comes.
  void AskRepaint();
  bool RepaintPending() const { return repaint_ != nullptr; }
  // Whether the compositor shows nothing of the subsurface: it sends no callback then (a window
  // minimized, on another workspace, a wallpaper under a full-screen window), and the one asked
  // for is kUnseenAfter overdue. The callback's coming shows it again.
  bool Unseen() const;
  static constexpr std::chrono::milliseconds kUnseenAfter{200};

  static void OnRepaint(void* self, wl_callback* callback, uint32_t time);

 private:
  WaylandSubsurface(wl_display* display, std::function<void()> repainted);
  bool Bind(wl_compositor* compositor, wl_surface* parent, bool shm, ScaleHearing rescaled);

  wl_display* display_;
  std::function<void()> repainted_;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  std::unique_ptr<WaylandScaleWatch> watch_;
  wl_callback* repaint_ = nullptr;
  std::chrono::steady_clock::time_point asked_;  // the repaint's
  int x_ = 0, y_ = 0;
  wayland_scale::Fitted fitted_;
  wayland_scale::Shown shown_;  // of the last commit
  bool showing_ = false;        // a buffer is attached
};

}  // namespace platform::presenter
