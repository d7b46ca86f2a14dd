/*
 * Shows a client's pels on a Wayland subsurface, drawing with GlPresenter and letting frame
 * callbacks set the pace. Create binds the subcompositor, then stacks surface, EGL window and
 * presenter on one another, and the destructor takes them down from the top. Place only records
 * the geometry, apart from the position, and has to come before a picture can be drawn. Present
 * marks a picture as wanted, and Draw makes it at once or leaves it to OnFrameDone. After a
 * failure Draw does nothing more.
 */
#include "driver/gl/wayland_gl_presenter.h"

#include <cstring>

namespace platform::driver::gl {
namespace {

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto** subcompositor = static_cast<wl_subcompositor**>(data);
  // The first subcompositor announced is kept; binding a second would lose the first proxy.
  if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && *subcompositor == nullptr) {
    *subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  }
}

// Has to exist even though it does nothing: libwayland aborts on an event whose listener entry is
// null.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
constexpr wl_callback_listener kFrameListener = {WaylandGlPresenter::OnFrameDone};

}  // namespace

std::unique_ptr<WaylandGlPresenter> WaylandGlPresenter::Create(wl_display* display,
                                                               wl_compositor* compositor,
                                                               wl_surface* parent,
                                                               PixelSource& client) {
  if (display == nullptr || compositor == nullptr || parent == nullptr) return nullptr;
  // Before a surface is made for it, which a compositor might show for a moment.
  if (!GlPresenter::Worth(NativeWindow::Kind::kWayland, display)) return nullptr;
  std::unique_ptr<WaylandGlPresenter> presenter(new WaylandGlPresenter(display, parent, client));
  // From here on an early return runs the destructor, which copes with the parts not made yet.
  if (!presenter->Bind(compositor)) return nullptr;
  // The size is not known before Place, so the window starts at 1 x 1, matching windowWidth_ and
  // windowHeight_; the first picture of another size resizes it.
  presenter->window_ = wl_egl_window_create(presenter->surface_, 1, 1);
  if (presenter->window_ == nullptr) return nullptr;
  presenter->gl_ =
      GlPresenter::Choose({NativeWindow::Kind::kWayland, display, presenter->window_, 0, 0});
  if (!presenter->gl_) return nullptr;
  return presenter;
}

WaylandGlPresenter::WaylandGlPresenter(wl_display* display, wl_surface* parent, PixelSource& client)
    : display_(display), parent_(parent), client_(client) {}

// As the shared-memory subsurface is made: the globals looked up on a queue of our own, so that
// the round trip dispatches nothing of the toolkit's.
bool WaylandGlPresenter::Bind(wl_compositor* compositor) {
  wl_event_queue* queue = wl_display_create_queue(display_);
  // A new proxy inherits its queue from the one it is made from. Setting the queue on a wrapper
  // puts the registry on ours from birth and leaves the display itself on the default queue.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_registry_add_listener(registry, &kRegistryListener, &subcompositor_);
  const bool answered = wl_display_roundtrip_queue(display_, queue) >= 0;
  if (subcompositor_ != nullptr) {
    // Bound through the registry, it inherited the private queue; it moves to the default one
    // before that queue is destroyed.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(subcompositor_), nullptr);
  }
  wl_registry_destroy(registry);
  wl_proxy_wrapper_destroy(wrapper);
  wl_event_queue_destroy(queue);
  if (!answered || subcompositor_ == nullptr) return false;
  surface_ = wl_compositor_create_surface(compositor);
  subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, surface_, parent_);
  if (surface_ == nullptr || subsurface_ == nullptr) return false;
  // Otherwise each swap would stay unseen until the toolkit next commits the parent.
  wl_subsurface_set_desync(subsurface_);
  wl_subsurface_place_above(subsurface_, parent_);
  // An empty region lets pointer and touch input fall through to the parent; a null one would mean
  // the whole surface.
  wl_region* nothing = wl_compositor_create_region(compositor);
  wl_surface_set_input_region(surface_, nothing);
  wl_region_destroy(nothing);
  compositor_ = compositor;
  return true;
}

WaylandGlPresenter::~WaylandGlPresenter() {
  // First, so that no callback can arrive for an object that is gone.
  if (frame_ != nullptr) wl_callback_destroy(frame_);
  gl_.reset();  // the EGL surface before the window under it
  if (window_ != nullptr) wl_egl_window_destroy(window_);
  if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
  wl_display_flush(display_);
}

void WaylandGlPresenter::Place(int x, int y, int width, int height, int scale) {
  // The compositor applies a new position with the parent's next commit, not with ours.
  if (x != x_ || y != y_) {
    wl_subsurface_set_position(subsurface_, x, y);
    x_ = x;
    y_ = y;
  }
  width_ = width;
  height_ = height;
  // Draw divides by the scale, so it is kept at 1 or more.
  scale_ = scale > 0 ? scale : 1;
}

void WaylandGlPresenter::Present() {
  wanted_ = true;
  Draw();
}

void WaylandGlPresenter::Draw() {
  // Returning here leaves wanted_ set, so any number of requests during one frame become a single
  // picture when it is done.
  if (failed_ || !wanted_ || frame_ != nullptr || width_ <= 0 || height_ <= 0) return;
  // The client's pels at another size would be a frame of the old figure.
  const SIZEL size = client_.Size();
  if (size.cx != width_ || size.cy != height_) return;
  if (width_ != windowWidth_ || height_ != windowHeight_) {
    // Takes effect with the next picture's buffer: the one drawn below.
    wl_egl_window_resize(window_, width_, height_, 0, 0);
    windowWidth_ = width_;
    windowHeight_ = height_;
  }
  switch (gl_->Draw(client_, width_, height_)) {
    case GlPresenter::Drawn::kSkipped:
      return;  // the indices at this size are on their way; their pass presents again
    case GlPresenter::Drawn::kFailed:
      return Fail();
    case GlPresenter::Drawn::kDrawn:
      break;
  }
  // Cleared only once a picture is drawn; a skipped one stays wanted.
  wanted_ = false;
  // Committed by the swap, with the buffer.
  if (shownWidth_ != width_ || shownHeight_ != height_ || shownScale_ != scale_) {
    wl_surface_set_buffer_scale(surface_, scale_);
    wl_region* opaque = wl_compositor_create_region(compositor_);
    wl_region_add(opaque, 0, 0, width_ / scale_, height_ / scale_);
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
    shownWidth_ = width_;
    shownHeight_ = height_;
    shownScale_ = scale_;
  }
  // Requested before the swap, because the swap commits the surface and the callback belongs to
  // that commit.
  frame_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_, &kFrameListener, this);
  if (!gl_->Swap()) return Fail();
  wl_display_flush(display_);
}

void WaylandGlPresenter::Fail() {
  // Only a flag, since this can run inside a frame callback; the owner finds it through Failed and
  // replaces the presenter.
  failed_ = true;
  gl_->SayFailed();
}

void WaylandGlPresenter::OnFrameDone(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<WaylandGlPresenter*>(data);
  wl_callback_destroy(callback);
  // Cleared before Draw, which would otherwise return at once. With nothing wanted, no further
  // callback is requested and the chain rests until the next Present.
  self->frame_ = nullptr;
  self->Draw();
}

}  // namespace platform::driver::gl
