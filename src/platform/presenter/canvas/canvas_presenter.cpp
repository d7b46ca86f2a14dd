/*
 * Expands each picture into a reused buffer and hands it to the page's canvas.
 * MakeCanvasPresenter() opens the canvas before the presenter exists, and the presenter's
 * destructor closes it.
 */
#include "presenter/canvas/canvas_presenter.h"

#include <cstdlib>

#include "presenter/page_picture.h"
#include "presenter/pel_expansion.h"
#include "presenter/picture_memory.h"

// The page's side (canvas.js).
extern "C" {
int hw_canvas_open();
void hw_canvas_put(const void* rgba, int width, int height);
void hw_canvas_close();
}

namespace platform::presenter::canvas {
namespace {

class CanvasPresenter final : public PagePicture {
 public:
  explicit CanvasPresenter(PixelSource& source) : PagePicture(source) {}
  ~CanvasPresenter() override {
    std::free(pels_);
    hw_canvas_close();
  }

 private:
  void Draw(LONG width, LONG height) override {
    if (!Reserve(width, height)) return;
    const auto stride = static_cast<std::size_t>(width) * 4;
    // In little-endian memory 0xFF000000 is a pel's fourth byte, the canvas's alpha, at full.
    if (!expansion_.Expand(source_, pels_, stride, width, height, 0xFF000000u, PelLayout::kXbgr)) {
      return;  // a pass draws: its end presents again
    }
    hw_canvas_put(pels_, width, height);
  }

  // Room is counted in pels, not by shape: after 800 by 600 (480,000 pels) a 600 by 800 picture
  // reuses the buffer.
  bool Reserve(LONG width, LONG height) {
    const auto pels = static_cast<std::size_t>(width) * height;
    if (pels <= capacity_) return true;
    if (memory_.FailedAt(width, height)) return false;
    std::free(pels_);
    // Zeroed before the new allocation, so that after a failure no later picture passes the check
    // above with a null buffer.
    capacity_ = 0;
    pels_ = static_cast<ULONG*>(std::malloc(pels * sizeof(ULONG)));
    if (pels_ == nullptr) {
      memory_.Failed(width, height, "Cannot allocate memory");
      return false;
    }
    memory_.Fitted();
    capacity_ = pels;
    return true;
  }

  PelExpansion expansion_;
  ULONG* pels_ = nullptr;
  std::size_t capacity_ = 0;
  PictureMemoryNote memory_;
};

}  // namespace

std::unique_ptr<Presenter> MakeCanvasPresenter(PixelSource& source) {
  if (!hw_canvas_open()) return nullptr;
  return std::make_unique<CanvasPresenter>(source);
}

}  // namespace platform::presenter::canvas
