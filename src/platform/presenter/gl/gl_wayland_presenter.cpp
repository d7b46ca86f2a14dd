// The GL presenter on Wayland: a subsurface over the client area with an EGL window surface on
// it (wl_egl_window), paced by the compositor's frame callbacks as the shared-memory subsurface
// is: a picture only when the compositor will show it, every picture asked for meanwhile folded
// into the next, none while it sends no callbacks (nothing of the window is shown). Swaps never
// wait for the compositor (swap interval 0): the frame callbacks are the pace.
//
// Plain libwayland-client; its objects live on the display's default queue, which whoever
// dispatches it (the toolkit) delivers on the presenter's thread.
#include "presenter/gl/gl_wayland_presenter.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include "presenter/gl/gl_picture.h"
#include "presenter/wayland_surface/subsurface.h"

namespace platform::presenter {
namespace {

class GlWaylandPresenter final : public Presenter {
 public:
  explicit GlWaylandPresenter(PixelSource& client) : client_(client) {}
  ~GlWaylandPresenter() override;
  GlWaylandPresenter(const GlWaylandPresenter&) = delete;
  GlWaylandPresenter& operator=(const GlWaylandPresenter&) = delete;

  bool Start(wl_display* display, EGLDisplay egl, wl_compositor* compositor, wl_surface* parent,
             ScaleHearing rescaled, bool takeSoftware, gl::Attempt* attempt);

  void Fit(const Placement& placement) override { subsurface_->Fit(placement); }
  void Present() override {
    wanted_ = true;
    Draw();
  }
  bool ContentsLost() override { return true; }  // the subsurface covers the area
  // The compositor's callbacks pace it: while nothing of the window is shown none comes, and
  // nothing is drawn; overdue, they say it is not seen.
  void SetHidden(bool) override {}
  bool Paused() const override { return subsurface_->Unseen(); }

 private:
  void Draw();
  void GiveUp();

  PixelSource& client_;
  wl_display* display_ = nullptr;
  std::unique_ptr<WaylandSubsurface> subsurface_;
  wl_egl_window* window_ = nullptr;
  std::unique_ptr<gl::GlPicture> picture_;
  int windowWidth_ = 1, windowHeight_ = 1;  // the wl_egl_window's size
  bool wanted_ = false;
  bool failed_ = false;
};

bool GlWaylandPresenter::Start(wl_display* display, EGLDisplay egl, wl_compositor* compositor,
                               wl_surface* parent, ScaleHearing rescaled, bool takeSoftware,
                               gl::Attempt* attempt) {
  display_ = display;
  subsurface_ = WaylandSubsurface::Make(
      display, compositor, parent, false, [this] { Draw(); }, std::move(rescaled));
  if (subsurface_) window_ = wl_egl_window_create(subsurface_->surface(), 1, 1);
  if (window_ == nullptr) {
    attempt->outcome = gl::Attempt::Outcome::kFailed;
    attempt->detail = "no subsurface for GL";
    gl::EglSurface::LetGo(egl);
    return false;
  }
  picture_ = gl::GlPicture::Make(egl, {gl::NativeWindow::Kind::kWayland, display, window_, 0, 0},
                                 takeSoftware, attempt);
  return picture_ != nullptr;
}

// The EGL surface before the window under it, the window before its surface.
GlWaylandPresenter::~GlWaylandPresenter() {
  picture_.reset();
  if (window_ != nullptr) wl_egl_window_destroy(window_);
  subsurface_.reset();
}

void GlWaylandPresenter::Draw() {
  const int width = subsurface_->width(), height = subsurface_->height();
  if (failed_ || !wanted_ || subsurface_->RepaintPending() || width <= 0 || height <= 0) return;
  // The client's pels at another size would be a frame of the old figure; a client without pels
  // shows blank.
  const SIZEL size = client_.Size();
  if (size.cx > 0 && size.cy > 0 && !subsurface_->SizeTaken(client_)) return;
  if (width != windowWidth_ || height != windowHeight_) {
    // Takes effect with the next picture's buffer, the one drawn below (but see after it).
    wl_egl_window_resize(window_, width, height, 0, 0);
    windowWidth_ = width;
    windowHeight_ = height;
  }
  switch (picture_->Draw(client_, width, height)) {
    case gl::GlPicture::Drawn::kSkipped:
      return;  // the indices at this size are on their way; their pass presents again
    case gl::GlPicture::Drawn::kFailed:
      return GiveUp();
    case gl::GlPicture::Drawn::kDrawn:
      break;
  }
  // EGL may still draw the first picture into a buffer of the window's first size: it is shown at
  // that size, and the next callback draws again, at the window's size.
  int drawnWidth = 0, drawnHeight = 0;
  picture_->DrawnSize(&drawnWidth, &drawnHeight);
  if (drawnWidth <= 0 || drawnHeight <= 0) {  // EGL cannot say: the window's size
    drawnWidth = width;
    drawnHeight = height;
  }
  wanted_ = drawnWidth != width || drawnHeight != height;
  // Both go with the swap's commit.
  subsurface_->DescribeBuffer(drawnWidth, drawnHeight);
  subsurface_->AskRepaint();
  if (!picture_->Swap()) return GiveUp();
  wl_display_flush(display_);
}

void GlWaylandPresenter::GiveUp() {
  failed_ = true;
  Fail(picture_->failure());
}

}  // namespace

std::unique_ptr<Presenter> MakeGlWaylandPresenter(wl_display* display, wl_compositor* compositor,
                                                  wl_surface* parent, PixelSource& client,
                                                  ScaleHearing rescaled, bool takeSoftware,
                                                  gl::Attempt* attempt) {
  if (display == nullptr || compositor == nullptr || parent == nullptr) {
    attempt->outcome = gl::Attempt::Outcome::kFailed;
    attempt->detail = "no surface to present on";
    return nullptr;
  }
  // Before a surface is made for it, which a compositor might show for a moment.
  const EGLDisplay egl =
      gl::EglSurface::Open(gl::NativeWindow::Kind::kWayland, display, takeSoftware, attempt);
  if (egl == EGL_NO_DISPLAY) return nullptr;
  auto gl = std::make_unique<GlWaylandPresenter>(client);
  if (!gl->Start(display, egl, compositor, parent, std::move(rescaled), takeSoftware, attempt))
    return nullptr;
  return gl;
}

}  // namespace platform::presenter
