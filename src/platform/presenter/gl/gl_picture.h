// A client's pictures through OpenGL ES on an EGL window surface: the indices go to the GPU when
// a drawing pass has changed them, the 256 colours with every picture, and the GPU looks them
// up (index_renderer.h). The X11 and Wayland presenters make the native window and pace the
// pictures; this is what they share.
//
// The presenter's thread only. Any failure once it presents is final: it says why, and the
// presenter's fall-back (presenter/choice) presents from then on.
#pragma once

#include <memory>
#include <string>

#include "presenter/gl/egl_surface.h"
#include "presenter/gl/index_renderer.h"
#include "presenter/presenter.h"

namespace platform::presenter::gl {

class GlPicture {
 public:
  // The picture on a display EglSurface::Open gave, taking a software renderer only when
  // told; null with *attempt saying why not (the display let go of then). *attempt receives
  // the renderer's name.
  static std::unique_ptr<GlPicture> Make(EGLDisplay display, const NativeWindow& window,
                                         bool takeSoftware, Attempt* attempt);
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
  // The size of the buffer the picture was drawn into (EglSurface::DrawnSize).
  void DrawnSize(int* width, int* height) const { surface_->DrawnSize(width, height); }

  // Why GL cannot present any more, once Draw or Swap said so.
  const std::string& failure() const { return failure_; }

 private:
  explicit GlPicture(std::unique_ptr<EglSurface> surface);

  std::unique_ptr<EglSurface> surface_;
  IndexRenderer renderer_;
  ULONG generation_ = 0;  // of the indices in the texture
  std::string failure_;
};

}  // namespace platform::presenter::gl
