// --fps: the pictures shown a second, written over the figure in the bottom-left corner, white
// on a black box so that it reads on any colour, anew once a second.
//
// It stands between the client and whatever presents it, so that its box is part of every
// picture, whichever presenter makes it (nothing is drawn on the window behind the presenter's
// back): the pels it lends are the client's with the box in two indices the client's pels do not
// use, and those two entries of the palette black and white (where every index is used, no box).
// What it counts are the pictures presenters make: each lends the pels once a picture.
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
  ULONG BlankRgb() const override { return client_.BlankRgb(); }
  // The client's pels with the rate over them, a new indicesVersion whenever the client's pels or
  // the text change; counts a picture. A picture the client could not give is neither shown nor
  // counted.
  bool Lend(PelsReader show) const override;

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
  // The picture lent: the client's indices as last read, the box drawn in, and its palette.
  mutable std::vector<BYTE> indices_;
  mutable LONG width_ = 0;
  mutable LONG height_ = 0;
  mutable std::array<ULONG, 256> palette_{};
  mutable bool read_ = false;         // indices_ holds the client's pels of clientIndices_
  mutable ULONG clientIndices_ = 0;   // the client's indicesVersion they were read at
  mutable ULONG clientPalette_ = 0;   // the client's paletteVersion palette_ was made from
  mutable ULONG drawnVersion_ = 0;    // the text the picture holds
  mutable ULONG indicesVersion_ = 0;  // lent
  mutable ULONG paletteVersion_ = 0;  // lent
  mutable int boxIndex_ = -1;         // the box's indices in it, -1 while it has none
  mutable int textIndex_ = -1;
};

}  // namespace platform::driver::saver
