// --fps: the pictures shown a second, written over the figure in the bottom-left corner, white
// on a black box so that it reads on any colour, anew once a second.
//
// It stands between the client and whatever presents it: what it counts are the pictures the
// presenter expanded, each of which it puts on the window, and its box is part of every one of
// them (no picture without it, and nothing drawn on the window behind the presenter's back). A
// presenter that shows the client's indices instead (ReadIndexed, ViewIndexed) gets them without
// the rate.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "driver/driver.h"

namespace platform::driver::saver {

class FpsOverlay final : public PixelSource {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  // The client outlives the overlay; now() is the clock the rate is measured by.
  explicit FpsOverlay(PixelSource& client, Now now = Clock::now);

  SIZEL Size() const override { return client_.Size(); }
  // The client's pels with the rate over them; a picture the client could not give is neither
  // shown nor counted.
  bool Expand(ULONG* out, std::size_t strideBytes, LONG width, LONG height, ULONG alpha) override;
  ULONG BlankRgb() const override { return client_.BlankRgb(); }
  bool ReadIndexed(IndexedPels& out) const override { return client_.ReadIndexed(out); }
  bool ViewIndexed(const std::function<void(const IndexedView&)>& read) const override {
    return client_.ViewIndexed(read);
  }

  // What the box says ("FPS: 49.8"); empty, and no box, until the first second is over.
  const std::string& Text() const { return text_; }
  // The pel size of the font at a picture of width x height: larger on larger screens.
  static int Scale(LONG width, LONG height);

 private:
  void Count();
  void Draw(ULONG* out, std::size_t strideBytes, LONG width, LONG height, ULONG alpha) const;

  PixelSource& client_;
  Now now_;
  bool counting_ = false;
  Clock::time_point since_{};
  unsigned pictures_ = 0;  // shown after since_
  std::string text_;
};

}  // namespace platform::driver::saver
