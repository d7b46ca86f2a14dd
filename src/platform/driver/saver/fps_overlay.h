// --fps: the pictures shown a second, written over the figure in the bottom-left corner, white
// on a black box so that it reads on any colour, anew once a second.
//
// It stands between the client and whatever presents it, so that its box is part of every
// picture, whichever presenter makes it (nothing is drawn on the window behind the presenter's
// back):
// - a presenter that expands the colours (Expand) gets them with the box over them;
// - a presenter that looks the indices up itself (ReadIndices, then Lookup) gets the box in two
//   indices the client's pels do not use, and those two entries of the table black and white.
// What it counts are the pictures presenters make: every expanded picture is shown, and a presenter
// that looks up itself asks for the table once a picture. ReadIndexed and ViewIndexed, for hosts
// that keep pictures, give the client's own pels.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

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
  bool Expand(ULONG* out, std::size_t strideBytes, LONG width, LONG height, ULONG alpha,
              PelLayout layout = PelLayout::kXrgb) override;
  ULONG BlankRgb() const override { return client_.BlankRgb(); }
  bool ReadIndexed(IndexedPels& out) const override { return client_.ReadIndexed(out); }
  bool ViewIndexed(const std::function<void(const IndexedView&)>& read) const override {
    return client_.ViewIndexed(read);
  }
  // The client's table with the box's two entries; counts a picture.
  std::array<ULONG, 256> Lookup() const override;
  // The client's indices with the box in them, handed out again whenever either changes.
  bool ReadIndices(ULONG* generation,
                   const std::function<void(const IndexView&)>& read) const override;

  // What the box says ("FPS: 49.8"); empty, and no box, until the first second is over.
  const std::string& Text() const { return text_; }
  // The pel size of the font at a picture of width x height: larger on larger screens.
  static int Scale(LONG width, LONG height);

 private:
  // One more picture shown; the text anew when a second or more has passed.
  void Count() const;
  // The counting is no part of what the client shows: the presenters' const calls make it.
  mutable bool counting_ = false;
  mutable Clock::time_point since_{};
  mutable unsigned pictures_ = 0;  // shown after since_
  mutable std::string text_;
  mutable ULONG textVersion_ = 0;

  PixelSource& client_;
  Now now_;
  // The picture for a presenter that looks indices up: the client's indices as last read, the box
  // drawn in.
  mutable std::vector<BYTE> indices_;
  mutable LONG width_ = 0;
  mutable LONG height_ = 0;
  mutable ULONG clientGeneration_ = 0;
  mutable ULONG drawnVersion_ = 0;  // the text the picture holds
  mutable ULONG served_ = 0;        // the generation handed out
  mutable int boxIndex_ = -1;       // the box's indices in it, -1 while it has none
  mutable int textIndex_ = -1;
};

}  // namespace platform::driver::saver
