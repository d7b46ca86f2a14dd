// Presenting on Wayland without a toolkit's paint cycle: a subsurface over the client area, fed
// from a few shared-memory buffers that the presenter owns and reuses, paced by the compositor's
// frame callbacks. A picture is made only when the compositor will show it; every new picture
// asked for while one is on its way is folded into the next. While the compositor sends no
// callbacks (nothing of the window is shown) nothing is expanded.
//
// Plain libwayland-client, main thread only. The presenter's objects live on the display's
// default queue, so whoever dispatches it (the toolkit) delivers their events.
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstddef>
#include <memory>

#include "driver/driver.h"
#include "driver/picture_memory.h"

namespace platform::driver::wayland {

class WaylandPresenter {
 public:
  // Null when the compositor lacks what is needed (sub-surfaces, shared memory).
  static std::unique_ptr<WaylandPresenter> Create(wl_display* display, wl_compositor* compositor,
                                                  wl_surface* parent, PixelSource& client);
  ~WaylandPresenter();
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  // Where the client lies on the parent surface (logical pixels), its size in device pixels and
  // the parent's buffer scale. The position takes effect with the parent's next commit.
  void Place(int x, int y, int width, int height, int scale);
  // A new picture is there; it reaches the compositor with its next frame.
  void Present();

  // Listener entry points.
  static void OnFrameDone(void* self, wl_callback* callback, uint32_t time);
  static void OnRelease(void* buffer, wl_buffer* wlBuffer);

 private:
  struct Buffer;
  WaylandPresenter(wl_display* display, wl_surface* parent, PixelSource& client);
  bool Bind(wl_compositor* compositor);
  void Draw();
  Buffer* FreeBuffer();
  // Takes the picture away, when there is one.
  void Hide();

  wl_display* display_;
  wl_surface* parent_;
  PixelSource& client_;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  wl_callback* frame_ = nullptr;  // a frame is on its way: no new one until it is done
  std::array<std::unique_ptr<Buffer>, 3> buffers_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0, scale_ = 1;
  int shownWidth_ = 0, shownHeight_ = 0, shownScale_ = 0;  // of the last commit
  bool wanted_ = false;  // a picture was asked for and not drawn yet
  PictureMemoryNote memory_;
};

}  // namespace platform::driver::wayland
