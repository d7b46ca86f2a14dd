// Presenting a client's pels through OpenGL ES on an EGL window surface: the indices go to the
// GPU when a drawing pass has changed them, the 256 colours every picture, and the GPU looks
// them up (index_renderer.h). The window-system glue (X11, Wayland) makes the native window and
// paces the pictures; this is what they share.
//
// Main thread only. Any failure is final: the presenter says why, and its owner presents
// through shared memory from then on.
#pragma once

#include <memory>
#include <string>

#include "driver/driver.h"
#include "driver/gl/egl_surface.h"
#include "driver/gl/index_renderer.h"

namespace platform::driver::gl {

class GlPresenter {
 public:
  // The presenter on the window, or null when HUEWHIRL_PRESENTER, the renderer (a software one
  // under auto) or a failure say shared memory. The choice goes to the debug log; a failure of
  // GL that was asked for, or found to be hardware, to stderr too.
  static std::unique_ptr<GlPresenter> Choose(const NativeWindow& window);
  // Whether Choose may take GL on the display at all, known before a window is made for it;
  // when not, the choice is said as Choose says it.
  static bool Worth(NativeWindow::Kind kind, void* display);
  ~GlPresenter();
  GlPresenter(const GlPresenter&) = delete;
  GlPresenter& operator=(const GlPresenter&) = delete;

  enum class Drawn {
    kDrawn,    // a picture is drawn, for Swap
    kSkipped,  // nothing at width x height yet (a pass at the new size is on its way)
    kFailed,   // GL cannot present any more
  };
  // Draws the client at width x height device pels with its current colours.
  Drawn Draw(PixelSource& client, int width, int height);
  // Shows the picture drawn; false when GL cannot present any more.
  bool Swap();
  // Draws and shows; false when GL cannot present any more.
  bool Present(PixelSource& client, int width, int height);

  // Says, once, that GL failed and why, and that shared memory presents from now on.
  void SayFailed() const;

 private:
  explicit GlPresenter(std::unique_ptr<EglSurface> surface);

  std::unique_ptr<EglSurface> surface_;
  IndexRenderer renderer_;
  ULONG generation_ = 0;  // of the indices in the texture
  std::string failure_;
};

}  // namespace platform::driver::gl
