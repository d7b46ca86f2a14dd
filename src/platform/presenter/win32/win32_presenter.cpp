/*
 * Expands the client's pels into a DIB section and blits it to the window. Present and
 * ContentsLost both lead to Draw, which works only while the client's size equals the one Fit
 * recorded. While hidden, Present just notes the miss, and SetHidden makes up for any number of
 * them with one Draw.
 */
#include "presenter/win32/win32_presenter.h"

#include "presenter/pel_expansion.h"
#include "presenter/picture_memory.h"
#include "presenter/win32/dib_section.h"

namespace platform::presenter {
namespace {

class DibPresenter final : public Presenter {
 public:
  DibPresenter(void* window, PixelSource& client) : section_(window), client_(client) {}

  void Fit(const Placement& placement) override {
    width_ = placement.deviceWidth;
    height_ = placement.deviceHeight;
  }

  void Present() override {
    if (hidden_) {
      missed_ = true;
      return;
    }
    Draw();
  }

  // The section still holds the expanded pels, so a repaint at the same size costs one blit and no
  // expansion.
  bool ContentsLost() override {
    // The last picture again when it is still the client's; else a new one.
    if (shown_ && client_.Size().cx == width_ && client_.Size().cy == height_) {
      section_.Show();
    } else {
      Draw();
    }
    return true;
  }

  void SetHidden(bool hidden) override {
    const bool wasHidden = hidden_;
    hidden_ = hidden;
    // Draws only on the change from hidden to visible, and only if a Present came in between.
    if (wasHidden && !hidden && missed_) Draw();
  }

  bool Paused() const override { return hidden_; }

 private:
  void Draw() {
    missed_ = false;
    const SIZEL size = client_.Size();
    if (size.cx != width_ || size.cy != height_) return;  // the new size brings a new picture
    if (size.cx == 0 || size.cy == 0) {
      shown_ = false;
      section_.ShowBlank(width_, height_, client_.BlankRgb());
      return;
    }
    // Asked before Pels, so a size noted as failed returns here without another allocation.
    if (memory_.FailedAt(width_, height_)) return;
    std::uint32_t* pels = section_.Pels(width_, height_);
    if (pels == nullptr) {
      shown_ = false;
      memory_.Failed(width_, height_, "no memory for a DIB section");
      section_.ShowBlank(width_, height_, client_.BlankRgb());
      return;
    }
    memory_.Fitted();
    // When no expansion is made, the window is left as it is. The stride is 4 bytes a pel: 3200
    // for a width of 800.
    if (!expansion_.Expand(client_, pels, static_cast<std::size_t>(width_) * 4, width_, height_)) {
      return;
    }
    shown_ = true;
    section_.Show();
  }

  win32::DibSection section_;
  PixelSource& client_;
  PelExpansion expansion_;
  PictureMemoryNote memory_;
  int width_ = 0;
  int height_ = 0;
  bool hidden_ = false;
  bool missed_ = false;
  bool shown_ = false;
};

}  // namespace

std::unique_ptr<Presenter> MakeDibPresenter(void* window, PixelSource& client) {
  return std::make_unique<DibPresenter>(window, client);
}

}  // namespace platform::presenter
