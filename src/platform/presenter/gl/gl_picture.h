// A client's pictures through OpenGL ES on an EGL window surface: the indices go to the GPU when
// a drawing pass has changed them, the 256 colours with every picture, and the GPU looks them
// up (index_renderer.h). The X11 and Wayland presenters make the native window and pace the
// pictures; this is what they share.
//
// The presenter's thread only. Any failure is final: it says why, and shared memory presents
// from then on.
#pragma once

#include <memory>
#include <string>

#include "presenter/gl/egl_surface.h"
#include "presenter/gl/index_renderer.h"
#include "presenter/presenter.h"

namespace platform::presenter::gl {

class GlPicture {
 public:
  // The presenter on the window, or null when HUEWHIRL_PRESENTER, the renderer (a software one
  // under auto) or a failure say shared memory. The choice goes to the debug log; a failure of
  // GL that was asked for, or found to be hardware, to stderr too.
  static std::unique_ptr<GlPicture> Choose(const NativeWindow& window);
  // Whether Choose may take GL on the display at all, known before a window is made for it;
  // when not, the choice is said as Choose says it.
  static bool Worth(NativeWindow::Kind kind, void* display);
  ~GlPicture();
  GlPicture(const GlPicture&) = delete;
  GlPicture& operator=(const GlPicture&) = delete;

  enum class Drawn {
    kDrawn,    // a picture is drawn, for Swap
    kSkipped,  // nothing at width x height yet (a pass at the new size is on its way)
    kFailed,   // GL cannot present any more
  };
  // Draws the client at width x height device pels with its current colours; a client without
  // pels (PixelSource::Size() 0 x 0) in its blank colour.
  Drawn Draw(PixelSource& client, int width, int height);
  // Shows the picture drawn; false when GL cannot present any more.
  bool Swap();

  // Says, once, that GL failed and why, and that shared memory presents from now on.
  void SayFailed() const;

 private:
  explicit GlPicture(std::unique_ptr<EglSurface> surface);

  std::unique_ptr<EglSurface> surface_;
  IndexRenderer renderer_;
  ULONG generation_ = 0;  // of the indices in the texture
  std::string failure_;
};

}  // namespace platform::presenter::gl
