// What the page's presenters (canvas/, webgl/) share: the picture made only at the client's size
// and only while the page can be seen; one owed while hidden is made the moment it is seen again.
#pragma once

#include "presenter/presenter.h"

namespace platform::presenter {

class PagePicture : public Presenter {
 public:
  void Fit(const Placement& placement) final {
    width_ = placement.deviceWidth;
    height_ = placement.deviceHeight;
  }
  void Present() final {
    if (hidden_) {
      owed_ = true;
      return;
    }
    owed_ = false;
    const SIZEL size = source_.Size();
    if (size.cx != width_ || size.cy != height_ || width_ <= 0 || height_ <= 0) return;
    Draw(width_, height_);
  }
  bool ContentsLost() final {
    Present();
    return true;
  }
  void SetHidden(bool hidden) final {
    hidden_ = hidden;
    if (!hidden_ && owed_) Present();
  }
  bool Paused() const final { return hidden_; }

 protected:
  explicit PagePicture(PixelSource& source) : source_(source) {}
  // Makes the picture of the client, whose size this is.
  virtual void Draw(LONG width, LONG height) = 0;
  PixelSource& source_;

 private:
  LONG width_ = 0;
  LONG height_ = 0;
  bool hidden_ = false;
  bool owed_ = false;
};

}  // namespace platform::presenter
