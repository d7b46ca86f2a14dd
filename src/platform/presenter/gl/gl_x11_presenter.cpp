// The GL presenter on an X window: an EGL window surface on it, a picture drawn and swapped each
// time the client asks (the swap waits for no refresh), none while the window cannot be seen.
#include "presenter/gl/gl_x11_presenter.h"

#include <X11/Xutil.h>

#include "presenter/gl/gl_picture.h"

namespace platform::presenter {
namespace {

// A GL that fails may have failed for the display being gone: a round trip then finds it so, and
// Xlib's handler for a broken connection (the driver's) ends the process as the display lost,
// before any line about GL.
void EndIfDisplayGone(Display* display) {
  XSync(display, False);
}

class GlX11Presenter final : public Presenter {
 public:
  GlX11Presenter(Display* display, Window window, PixelSource& client)
      : display_(display), window_(window), client_(client) {}
  // Made once the window's address can be taken for EGL.
  bool Start(Display* display, EGLDisplay egl, const XWindowAttributes& attributes,
             bool takeSoftware, gl::Attempt* attempt) {
    picture_ = gl::GlPicture::Make(egl,
                                   {gl::NativeWindow::Kind::kX11, display, &window_,
                                    XVisualIDFromVisual(attributes.visual), attributes.depth},
                                   takeSoftware, attempt);
    return picture_ != nullptr;
  }

  void Fit(const Placement& placement) override {
    width_ = placement.deviceWidth;
    height_ = placement.deviceHeight;
  }
  void Present() override {
    if (!hidden_) Draw();
  }
  // A picture afresh costs what a repeat would: the textures are there.
  bool ContentsLost() override {
    Draw();
    return true;
  }
  void SetHidden(bool hidden) override { hidden_ = hidden; }
  bool Paused() const override { return hidden_; }

 private:
  void Draw() {
    // The client's old pels at a new size would show a figure that is about to change; a client
    // without pels shows blank.
    const SIZEL size = client_.Size();
    const bool pelless = size.cx <= 0 || size.cy <= 0;
    if (failed_ || width_ <= 0 || height_ <= 0) return;
    if (!pelless && (size.cx != width_ || size.cy != height_)) return;
    switch (picture_->Draw(client_, width_, height_)) {
      case gl::GlPicture::Drawn::kSkipped:
        return;  // the pass at this size presents again
      case gl::GlPicture::Drawn::kFailed:
        return GiveUp();
      case gl::GlPicture::Drawn::kDrawn:
        if (!picture_->Swap()) GiveUp();
        return;
    }
  }
  void GiveUp() {
    EndIfDisplayGone(display_);
    failed_ = true;
    Fail(picture_->failure());
  }

  Display* display_;
  Window window_;  // EGL keeps its address
  PixelSource& client_;
  std::unique_ptr<gl::GlPicture> picture_;
  int width_ = 0;
  int height_ = 0;
  bool hidden_ = false;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Presenter> MakeGlX11Presenter(Display* display, Window window, PixelSource& client,
                                              bool takeSoftware, gl::Attempt* attempt) {
  XWindowAttributes attributes;
  if (display == nullptr || window == 0 || !XGetWindowAttributes(display, window, &attributes)) {
    attempt->outcome = gl::Attempt::Outcome::kFailed;
    attempt->detail = "no window to present in";
    return nullptr;
  }
  const EGLDisplay egl =
      gl::EglSurface::Open(gl::NativeWindow::Kind::kX11, display, takeSoftware, attempt);
  auto gl = std::make_unique<GlX11Presenter>(display, window, client);
  if (egl != EGL_NO_DISPLAY && gl->Start(display, egl, attributes, takeSoftware, attempt)) {
    return gl;
  }
  if (attempt->outcome == gl::Attempt::Outcome::kFailed) EndIfDisplayGone(display);
  return nullptr;
}

}  // namespace platform::presenter
