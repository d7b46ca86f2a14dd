#include "presenter/wayland/wayland_presenter.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "presenter/pel_expansion.h"
#include "presenter/picture_memory.h"
#include "presenter/wayland/pool_memory.h"
#include "presenter/wayland_surface/subsurface.h"

namespace platform::presenter {
namespace {

class WaylandPresenter final : public Presenter {
 public:
  explicit WaylandPresenter(PixelSource& client) : client_(client) {}
  ~WaylandPresenter() override;
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  bool Bind(wl_display* display, wl_compositor* compositor, wl_surface* parent,
            ScaleHearing rescaled);

  void Fit(const Placement& placement) override { subsurface_->Fit(placement); }
  // A new picture is there; it reaches the compositor with its next repaint.
  void Present() override;
  // The subsurface covers the area.
  bool ContentsLost() override { return true; }
  // The compositor's callbacks pace it: while nothing of the window is shown none comes, and
  // nothing is drawn; overdue, they say it is not seen.
  void SetHidden(bool) override {}
  bool Paused() const override { return subsurface_->Unseen(); }

  static void OnRelease(void* buffer, wl_buffer* wlBuffer);

 private:
  struct Buffer;
  void Draw();
  Buffer* FreeBuffer();

  PixelSource& client_;
  wl_display* display_ = nullptr;
  std::unique_ptr<WaylandSubsurface> subsurface_;
  std::array<std::unique_ptr<Buffer>, 3> buffers_;
  bool wanted_ = false;  // a picture was asked for and not drawn yet
  PictureMemoryNote memory_;
  PelExpansion expansion_;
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

bool WaylandPresenter::Bind(wl_display* display, wl_compositor* compositor, wl_surface* parent,
                            ScaleHearing rescaled) {
  display_ = display;
  subsurface_ = WaylandSubsurface::Make(
      display, compositor, parent, true, [this] { Draw(); }, std::move(rescaled));
  if (!subsurface_) return false;
  for (auto& buffer : buffers_) {
    buffer = std::make_unique<Buffer>();
    buffer->owner = this;
  }
  return true;
}

// The buffers before the surface that shows them.
WaylandPresenter::~WaylandPresenter() {
  for (auto& buffer : buffers_) buffer.reset();
  subsurface_.reset();
}

void WaylandPresenter::Present() {
  wanted_ = true;
  Draw();
}

WaylandPresenter::Buffer* WaylandPresenter::FreeBuffer() {
  wl_shm* shm = subsurface_->shm();
  const int width = subsurface_->width(), height = subsurface_->height();
  for (auto& buffer : buffers_) {
    if (buffer->busy) continue;
    if (buffer->Fit(shm, width, height)) return buffer.get();
    // The other free buffers' memory, still at an older size, may be what this one lacks.
    for (auto& other : buffers_) {
      if (!other->busy) other->Release();
    }
    if (buffer->Fit(shm, width, height)) return buffer.get();
    memory_.Failed(width, height, std::strerror(errno));
    buffer->Release();
    subsurface_->Hide();
    return nullptr;
  }
  return nullptr;  // all on their way; a release draws
}

void WaylandPresenter::Draw() {
  const int width = subsurface_->width(), height = subsurface_->height();
  if (!wanted_ || subsurface_->RepaintPending() || width <= 0 || height <= 0) return;
  const SIZEL size = client_.Size();
  if (size.cx <= 0 || size.cy <= 0) {
    subsurface_->Hide();  // no pels at all, none yet or none to be had at this size
    return;
  }
  // The client's pels at another size would be a frame of the old figure: its new size comes
  // with a new picture.
  if (size.cx != width || size.cy != height) return;
  if (memory_.FailedAt(width, height)) return;  // hidden; the next size tries again
  Buffer* buffer = FreeBuffer();
  if (buffer == nullptr) return;
  memory_.Fitted();
  if (!expansion_.Expand(client_, static_cast<ULONG*>(buffer->memory->pels()),
                         static_cast<std::size_t>(width) * 4, width, height, kOpaque)) {
    return;  // a pass is drawing; its end presents again
  }
  wanted_ = false;
  wl_surface* surface = subsurface_->surface();
  subsurface_->DescribeBuffer(width, height);
  wl_surface_attach(surface, buffer->buffer, 0, 0);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >=
      WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(surface, 0, 0, width, height);
  } else {
    wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);  // all of it, at any scale
  }
  subsurface_->AskRepaint();
  wl_surface_commit(surface);
  buffer->busy = true;
  wl_display_flush(display_);
}

// The compositor releases only a buffer it holds; anything else means the presenter lost track of
// its buffers.
void WaylandPresenter::OnRelease(void* data, wl_buffer*) {
  auto* buffer = static_cast<Buffer*>(data);
  assert(buffer->busy && "a release of a buffer not marked busy");
  buffer->busy = false;
  buffer->owner->Draw();
}

}  // namespace

std::unique_ptr<Presenter> MakeWaylandPresenter(wl_display* display, wl_compositor* compositor,
                                                wl_surface* parent, PixelSource& client,
                                                ScaleHearing rescaled) {
  auto presenter = std::make_unique<WaylandPresenter>(client);
  if (!presenter->Bind(display, compositor, parent, std::move(rescaled))) return nullptr;
  return presenter;
}

}  // namespace platform::presenter
