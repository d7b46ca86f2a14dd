#include "presenter/canvas/canvas_presenter.h"

#include <cstdlib>

#include "presenter/picture_memory.h"

// The page's side (canvas.js).
extern "C" {
int hw_canvas_open();
void hw_canvas_put(const void* rgba, int width, int height);
void hw_canvas_close();
}

namespace platform::presenter::canvas {
namespace {

class CanvasPresenter final : public Presenter {
 public:
  explicit CanvasPresenter(PixelSource& source) : source_(source) {}
  ~CanvasPresenter() override {
    std::free(pels_);
    hw_canvas_close();
  }

  void Fit(const Placement& placement) override {
    width_ = placement.width;
    height_ = placement.height;
  }

  void Present() override {
    if (hidden_) {
      owed_ = true;
      return;
    }
    owed_ = false;
    const SIZEL size = source_.Size();
    if (size.cx != width_ || size.cy != height_ || width_ <= 0 || height_ <= 0) return;
    if (!Reserve()) return;
    const auto stride = static_cast<std::size_t>(width_) * 4;
    if (!source_.Expand(pels_, stride, width_, height_, 0xFF000000u, driver::PelLayout::kXbgr)) {
      return;
    }
    hw_canvas_put(pels_, width_, height_);
  }

  bool ContentsLost() override {
    Present();
    return true;
  }

  void SetHidden(bool hidden) override {
    hidden_ = hidden;
    if (!hidden_ && owed_) Present();
  }
  bool Paused() const override { return hidden_; }

 private:
  bool Reserve() {
    const auto pels = static_cast<std::size_t>(width_) * height_;
    if (pels <= capacity_) return true;
    if (memory_.FailedAt(width_, height_)) return false;
    std::free(pels_);
    capacity_ = 0;
    pels_ = static_cast<ULONG*>(std::malloc(pels * sizeof(ULONG)));
    if (pels_ == nullptr) {
      memory_.Failed(width_, height_, "Cannot allocate memory");
      return false;
    }
    memory_.Fitted();
    capacity_ = pels;
    return true;
  }

  PixelSource& source_;
  LONG width_ = 0;
  LONG height_ = 0;
  ULONG* pels_ = nullptr;
  std::size_t capacity_ = 0;
  PictureMemoryNote memory_;
  bool hidden_ = false;
  bool owed_ = false;
};

}  // namespace

std::unique_ptr<Presenter> MakeCanvasPresenter(PixelSource& source) {
  if (!hw_canvas_open()) return nullptr;
  return std::make_unique<CanvasPresenter>(source);
}

}  // namespace platform::presenter::canvas
