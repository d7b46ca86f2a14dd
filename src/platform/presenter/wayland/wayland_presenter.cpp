#include "presenter/wayland/wayland_presenter.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "presenter/picture_memory.h"
#include "presenter/wayland/pool_memory.h"

namespace platform::presenter {
namespace {

class WaylandPresenter final : public Presenter {
 public:
  WaylandPresenter(wl_display* display, wl_surface* parent, PixelSource& client);
  ~WaylandPresenter() override;
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  bool Bind(wl_compositor* compositor);

  void Fit(const Placement& placement) override;
  // A new picture is there; it reaches the compositor with its next repaint.
  void Present() override;
  // The subsurface covers the area.
  bool ContentsLost() override { return true; }
  // The compositor's callbacks pace it: while nothing of the window is shown none comes, and
  // nothing is expanded.
  void SetHidden(bool) override {}
  bool Paused() const override { return false; }
  bool Failed() const override { return false; }

  // Listener entry points.
  static void OnRepaint(void* self, wl_callback* callback, uint32_t time);
  static void OnRelease(void* buffer, wl_buffer* wlBuffer);

 private:
  struct Buffer;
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
  // The compositor's frame callback for the last commit: a picture is on its way, and no new
  // one goes until it was shown.
  wl_callback* repaint_ = nullptr;
  std::array<std::unique_ptr<Buffer>, 3> buffers_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0, scale_ = 1;
  int shownWidth_ = 0, shownHeight_ = 0, shownScale_ = 0;  // of the last commit
  bool wanted_ = false;  // a picture was asked for and not drawn yet
  PictureMemoryNote memory_;
};

// Pels in ARGB with full opacity: every compositor takes ARGB, and some show XRGB from shared
// memory as black.
constexpr ULONG kOpaque = 0xFF000000;

// One buffer and the memory under it, its own pool, so that each grows alone when it is free.
struct WaylandPresenter::Buffer {
  WaylandPresenter* owner = nullptr;
  std::unique_ptr<wayland::PoolMemory> memory;
  wl_shm_pool* pool = nullptr;
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0;
  bool busy = false;  // the compositor may still read it

  ~Buffer() { Release(); }
  // Gives back the memory too.
  void Release() {
    DropBuffer();
    DropPool();
  }
  void DropBuffer() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    buffer = nullptr;
    width = height = 0;
  }
  void DropPool() {
    if (pool != nullptr) wl_shm_pool_destroy(pool);
    pool = nullptr;
    memory.reset();
  }
  // Ready to hold width x height pels; false when memory ran out (errno says why).
  bool Fit(wl_shm* shm, int w, int h) {
    if (buffer != nullptr && width == w && height == h) return true;
    DropBuffer();
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
    if (!memory || bytes > memory->size()) {
      DropPool();
      memory = wayland::PoolMemory::Make(bytes);
      if (!memory) return false;
      pool = wl_shm_create_pool(shm, memory->fd(), static_cast<int32_t>(bytes));
    }
    buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_ARGB8888);
    wl_buffer_add_listener(buffer, &kListener, this);
    width = w;
    height = h;
    return true;
  }
  static constexpr wl_buffer_listener kListener = {WaylandPresenter::OnRelease};
};

struct Globals {
  wl_shm* shm = nullptr;
  wl_subcompositor* subcompositor = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && globals->shm == nullptr) {
    globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 &&
             globals->subcompositor == nullptr) {
    globals->subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
constexpr wl_callback_listener kRepaintListener = {WaylandPresenter::OnRepaint};

WaylandPresenter::WaylandPresenter(wl_display* display, wl_surface* parent, PixelSource& client)
    : display_(display), parent_(parent), client_(client) {}

// The globals are looked up on a queue of our own, so that the round trip dispatches nothing of
// the toolkit's; what is bound then moves to the default queue.
bool WaylandPresenter::Bind(wl_compositor* compositor) {
  wl_event_queue* queue = wl_display_create_queue(display_);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  Globals globals;
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  const bool answered = wl_display_roundtrip_queue(display_, queue) >= 0;
  shm_ = globals.shm;
  subcompositor_ = globals.subcompositor;
  if (shm_ != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shm_), nullptr);
  if (subcompositor_ != nullptr) {
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(subcompositor_), nullptr);
  }
  wl_registry_destroy(registry);
  wl_proxy_wrapper_destroy(wrapper);
  wl_event_queue_destroy(queue);
  if (!answered || shm_ == nullptr || subcompositor_ == nullptr) return false;

  surface_ = wl_compositor_create_surface(compositor);
  subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, surface_, parent_);
  if (surface_ == nullptr || subsurface_ == nullptr) return false;
  // Our own commits show at once, not with the toolkit's next one; above the toolkit's pels,
  // said plainly, as not every compositor starts a new subsurface on top.
  wl_subsurface_set_desync(subsurface_);
  wl_subsurface_place_above(subsurface_, parent_);
  // The pointer and the keyboard stay the toolkit's: they pass through to the window below.
  wl_region* nothing = wl_compositor_create_region(compositor);
  wl_surface_set_input_region(surface_, nothing);
  wl_region_destroy(nothing);
  compositor_ = compositor;
  for (auto& buffer : buffers_) {
    buffer = std::make_unique<Buffer>();
    buffer->owner = this;
  }
  return true;
}

WaylandPresenter::~WaylandPresenter() {
  if (repaint_ != nullptr) wl_callback_destroy(repaint_);
  for (auto& buffer : buffers_) buffer.reset();
  if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  wl_display_flush(display_);
}

void WaylandPresenter::Fit(const Placement& placement) {
  if (placement.x != x_ || placement.y != y_) {
    wl_subsurface_set_position(subsurface_, placement.x, placement.y);
    x_ = placement.x;
    y_ = placement.y;
  }
  width_ = placement.width;
  height_ = placement.height;
  scale_ = placement.scale > 0 ? placement.scale : 1;
}

void WaylandPresenter::Present() {
  wanted_ = true;
  Draw();
}

WaylandPresenter::Buffer* WaylandPresenter::FreeBuffer() {
  for (auto& buffer : buffers_) {
    if (buffer->busy) continue;
    if (buffer->Fit(shm_, width_, height_)) return buffer.get();
    // The other free buffers' memory, still at an older size, may be what this one lacks.
    for (auto& other : buffers_) {
      if (!other->busy) other->Release();
    }
    if (buffer->Fit(shm_, width_, height_)) return buffer.get();
    memory_.Failed(width_, height_, std::strerror(errno));
    buffer->Release();
    Hide();
    return nullptr;
  }
  return nullptr;  // all on their way; a release draws
}

void WaylandPresenter::Hide() {
  if (shownWidth_ == 0) return;
  // Without a buffer the subsurface is not shown: what lies below, the blank area, is.
  wl_surface_attach(surface_, nullptr, 0, 0);
  wl_surface_commit(surface_);
  wl_display_flush(display_);
  shownWidth_ = shownHeight_ = shownScale_ = 0;
}

void WaylandPresenter::Draw() {
  if (!wanted_ || repaint_ != nullptr || width_ <= 0 || height_ <= 0) return;
  const SIZEL size = client_.Size();
  if (size.cx <= 0 || size.cy <= 0) {
    Hide();  // no pels at all, none yet or none to be had at this size
    return;
  }
  // The client's pels at another size would be a frame of the old figure: its new size comes
  // with a new picture.
  if (size.cx != width_ || size.cy != height_) return;
  if (memory_.FailedAt(width_, height_)) return;  // hidden; the next size tries again
  Buffer* buffer = FreeBuffer();
  if (buffer == nullptr) return;
  memory_.Fitted();
  if (!client_.Expand(static_cast<ULONG*>(buffer->memory->pels()),
                      static_cast<std::size_t>(width_) * 4, width_, height_, kOpaque)) {
    return;  // a pass is drawing; its end presents again
  }
  wanted_ = false;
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
  wl_surface_attach(surface_, buffer->buffer, 0, 0);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
      WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(surface_, 0, 0, width_, height_);
  } else {
    wl_surface_damage(surface_, 0, 0, width_ / scale_, height_ / scale_);
  }
  repaint_ = wl_surface_frame(surface_);
  wl_callback_add_listener(repaint_, &kRepaintListener, this);
  wl_surface_commit(surface_);
  buffer->busy = true;
  wl_display_flush(display_);
}

// The compositor answers only what was asked of it: a frame done is for the callback awaited, a
// release for a buffer it holds. Anything else means the presenter lost track of its buffers.
void WaylandPresenter::OnRepaint(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<WaylandPresenter*>(data);
  assert(callback == self->repaint_ && "a frame done for a callback not awaited");
  wl_callback_destroy(callback);
  self->repaint_ = nullptr;
  self->Draw();
}

void WaylandPresenter::OnRelease(void* data, wl_buffer*) {
  auto* buffer = static_cast<Buffer*>(data);
  assert(buffer->busy && "a release of a buffer not marked busy");
  buffer->busy = false;
  buffer->owner->Draw();
}

}  // namespace

std::unique_ptr<Presenter> MakeWaylandPresenter(wl_display* display, wl_compositor* compositor,
                                                wl_surface* parent, PixelSource& client) {
  if (display == nullptr || compositor == nullptr || parent == nullptr) return nullptr;
  auto presenter = std::make_unique<WaylandPresenter>(display, parent, client);
  if (!presenter->Bind(compositor)) return nullptr;
  return presenter;
}

}  // namespace platform::presenter
