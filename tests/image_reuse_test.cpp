// When the X11 presenter keeps its shared-memory image for a client of a new size: the image must
// hold the client, and must not be more than four times the client's area. And which of its two
// images the next picture goes into: never one the server may still read.
#include "presenter/x11/image_reuse.h"

#include <gtest/gtest.h>

namespace {

using platform::presenter::x11::ChooseImage;
using platform::presenter::x11::ImageServes;
using platform::presenter::x11::ImageState;
using platform::presenter::x11::NextImage;

struct Case {
  int imageWidth, imageHeight;
  int width, height;
  bool serves;
};

TEST(ImageReuse, KeepsAnImageThatHoldsTheClientAndIsNotFourTimesLarger) {
  const Case cases[] = {
      {800, 600, 800, 600, true},    // the same size
      {800, 600, 500, 400, true},    // shrunk: the top-left part
      {800, 600, 400, 300, true},    // exactly four times the client's area
      {800, 600, 399, 300, false},   // more than four times: made anew, smaller
      {800, 600, 800, 150, true},    // one side a quarter, the other kept
      {800, 600, 800, 149, false},   // one row fewer than that
      {800, 600, 801, 600, false},   // wider: made anew
      {800, 600, 800, 601, false},   // taller
      {800, 600, 200, 1000, false},  // narrower but taller
      {0, 0, 1, 1, false},           // no image yet
      {1, 1, 1, 1, true},            // the smallest
      // Areas past what an int holds (46341 squared is just over).
      {60000, 60000, 30000, 30000, true},
      {60000, 60000, 29999, 30000, false},
      {46341, 46341, 46341, 46341, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageServes(c.imageWidth, c.imageHeight, c.width, c.height), c.serves)
        << "image " << c.imageWidth << "x" << c.imageHeight << ", client " << c.width << "x"
        << c.height;
  }
}

TEST(ImageReuse, WritesIntoAnImageTheServerIsDoneWithAndMakesTheSecondOnlyWhenItIsNot) {
  constexpr ImageState kNone{false, false}, kFree{true, false}, kBusy{true, true};
  const struct {
    ImageState last, other;
    NextImage next;
    const char* what;
  } cases[] = {
      {kNone, kNone, NextImage::kMakeLast, "the first picture"},
      {kFree, kNone, NextImage::kLast, "one image, read already: no second"},
      {kFree, kFree, NextImage::kLast, "both read: the last, so the other may go unused"},
      {kFree, kBusy, NextImage::kLast, "the older still read, the last not (cannot be, but safe)"},
      {kBusy, kNone, NextImage::kMakeOther, "the server still reads the only one"},
      {kBusy, kFree, NextImage::kOther, "the server still reads the last"},
      {kBusy, kBusy, NextImage::kWaitForServer, "the server two pictures behind"},
      {kNone, kFree, NextImage::kOther, "the last dropped at a new size, the other kept"},
      {kNone, kBusy, NextImage::kMakeLast, "the last dropped, the other still read"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseImage(c.last, c.other), c.next) << c.what;
  }
}

}  // namespace
