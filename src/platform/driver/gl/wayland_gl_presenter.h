// The GL presenter on Wayland: a subsurface over the client area with an EGL window surface on
// it (wl_egl_window), paced by the compositor's frame callbacks as the shared-memory subsurface
// is: a picture only when the compositor will show it, every picture asked for meanwhile folded
// into the next, none while it sends no callbacks (nothing of the window is shown). Swaps never
// wait for the compositor (swap interval 0): the frame callbacks are the pace.
//
// Plain libwayland-client on the display's default queue, main thread only.
#pragma once

#include <wayland-client.h>
#include <wayland-egl.h>

#include <memory>

#include "driver/driver.h"
#include "driver/gl/gl_presenter.h"

namespace platform::driver::gl {

class WaylandGlPresenter {
 public:
  // Null when HUEWHIRL_PRESENTER or the renderer choose shared memory, when GL fails (said as
  // GlPresenter::Choose says it) or the compositor has no sub-surfaces.
  static std::unique_ptr<WaylandGlPresenter> Create(wl_display* display, wl_compositor* compositor,
                                                    wl_surface* parent, PixelSource& client);
  ~WaylandGlPresenter();
  WaylandGlPresenter(const WaylandGlPresenter&) = delete;
  WaylandGlPresenter& operator=(const WaylandGlPresenter&) = delete;

  // As WaylandPresenter::Place.
  void Place(int x, int y, int width, int height, int scale);
  // A new picture is there; it reaches the compositor with its next frame.
  void Present();
  // Whether GL failed (said once on stderr): shared memory has to present from now on.
  bool Failed() const { return failed_; }

  static void OnFrameDone(void* self, wl_callback* callback, uint32_t time);

 private:
  WaylandGlPresenter(wl_display* display, wl_surface* parent, PixelSource& client);
  bool Bind(wl_compositor* compositor);
  void Draw();
  void Fail();

  wl_display* display_;
  wl_surface* parent_;
  PixelSource& client_;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  wl_egl_window* window_ = nullptr;
  std::unique_ptr<GlPresenter> gl_;
  wl_callback* frame_ = nullptr;  // a frame is on its way: no new one until it is done
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0, scale_ = 1;
  int windowWidth_ = 1, windowHeight_ = 1;                 // the wl_egl_window's size
  int shownWidth_ = 0, shownHeight_ = 0, shownScale_ = 0;  // of the last commit
  bool wanted_ = false;
  bool failed_ = false;
};

}  // namespace platform::driver::gl
