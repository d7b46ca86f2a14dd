#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/memory_device.h"

namespace {

// A small memory device and a presentation space on it; Picture() shows it top row first, one
// character a pel: '.' for the window colour, otherwise the index's last digit.
class Pels : public ::testing::Test {
 protected:
  void Open(LONG width, LONG height) {
    TearDown();
    device = platform::host::CreateMemoryDevice(width, height);
    SIZEL page{0, 0};
    ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(ps, NULLHANDLE);
    this->width = width;
  }
  void TearDown() override {
    GpiDestroyPS(ps);
    platform::host::DestroyMemoryDevice(device);
  }
  void Line(LONG x0, LONG y0, LONG x1, LONG y1, LONG color) {
    POINTL from{x0, y0}, to{x1, y1};
    GpiSetColor(ps, color);
    GpiMove(ps, &from);
    EXPECT_EQ(GpiLine(ps, &to), GPI_OK);
  }
  void Box(LONG x0, LONG y0, LONG x1, LONG y1, LONG color) {
    POINTL from{x0, y0}, to{x1, y1};
    GpiSetColor(ps, color);
    GpiMove(ps, &from);
    EXPECT_EQ(GpiBox(ps, DRO_FILL, &to, 0, 0), GPI_OK);
  }
  std::string Picture() {
    std::string out;
    auto pels = platform::host::ReadIndices(device);
    for (std::size_t i = 0; i < pels.size(); ++i) {
      out += pels[i] == 255 ? '.' : static_cast<char>('0' + pels[i] % 10);
      if ((i + 1) % width == 0) out += '\n';
    }
    return out;
  }

  HDC device = NULLHANDLE;
  HPS ps = NULLHANDLE;
  LONG width = 0;
};

TEST_F(Pels, LinesIncludeBothEndsInEveryDirectionAndClipSilently) {
  Open(6, 4);
  Line(0, 0, 3, 0, 1);     // rightward along the bottom row
  Line(5, 3, 5, 1, 2);     // downward on the right
  Line(2, 2, 2, 2, 3);     // a single pel
  Line(-4, 3, 1, 3, 4);    // starts off the left edge
  Line(4, 10, 4, -10, 5);  // crosses the whole height
  EXPECT_EQ(Picture(),
            "44..52\n"
            "..3.52\n"
            "....52\n"
            "11115.\n");
}

TEST_F(Pels, DiagonalLinesSetOnePelPerStepAlongTheirMajorAxis) {
  Open(5, 3);
  Line(4, 0, 0, 2, 7);
  EXPECT_EQ(Picture(),
            "7....\n"
            ".77..\n"
            "...77\n");
  Open(3, 5);
  Line(0, 0, 2, 4, 8);
  EXPECT_EQ(Picture(),
            "..8\n"
            ".8.\n"
            ".8.\n"
            "8..\n"
            "8..\n");
}

TEST_F(Pels, BoxesIncludeBothCornersInAnyOrderAndLeaveThePositionAlone) {
  Open(6, 4);
  Box(4, 3, 1, 2, 1);
  Box(-5, -5, 0, 0, 2);
  POINTL corner{5, 0};
  GpiSetColor(ps, 3);
  EXPECT_EQ(GpiBox(ps, DRO_FILL, &corner, 0, 0), GPI_OK);  // still from (0, 0)
  EXPECT_EQ(Picture(),
            ".1111.\n"
            ".1111.\n"
            "......\n"
            "333333\n");
}

TEST_F(Pels, ColoursOutsideThePaletteRangeShowTheWindowColour) {
  Open(3, 1);
  Line(0, 0, 0, 0, -1);
  Line(1, 0, 1, 0, 256);
  Line(2, 0, 2, 0, 254);
  auto pels = platform::host::ReadIndices(device);
  EXPECT_EQ(pels, (std::vector<BYTE>{255, 255, 254}));
}

TEST_F(Pels, LaterDrawingPaintsOverEarlierAndAnEmptySurfaceClipsEverything) {
  Open(3, 3);
  Box(0, 0, 2, 2, 1);
  Line(0, 1, 2, 1, 2);
  Box(1, 0, 1, 2, 3);
  EXPECT_EQ(Picture(), "131\n232\n131\n");
  Open(0, 5);
  Box(-100, -100, 100, 100, 1);
  EXPECT_TRUE(platform::host::ReadIndices(device).empty());
}

TEST_F(Pels, CallsOnAnUnknownOrDestroyedSpaceAreRefusedAndDrawNothing) {
  Open(2, 1);
  HPS stale = ps;
  ASSERT_TRUE(GpiDestroyPS(stale));
  SIZEL page{0, 0};
  ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  POINTL point{0, 0};
  EXPECT_FALSE(GpiSetColor(stale, 1));
  EXPECT_FALSE(GpiMove(stale, &point));
  EXPECT_EQ(GpiLine(stale, &point), GPI_ERROR);
  EXPECT_EQ(GpiBox(stale, DRO_FILL, &point, 0, 0), GPI_ERROR);
  EXPECT_EQ(GpiSelectPalette(stale, NULLHANDLE), PAL_ERROR);
  EXPECT_FALSE(GpiDestroyPS(stale));
  EXPECT_FALSE(GpiSetColor(0, 1));
  EXPECT_EQ(Picture(), "..\n");
  EXPECT_EQ(GpiCreatePS(0, 0x4242, &page, PU_PELS), NULLHANDLE);
}

TEST(DeviceCaps, AMemoryDeviceReportsThePaletteManager) {
  HDC device = platform::host::CreateMemoryDevice(1, 1);
  LONG caps = 0;
  ASSERT_TRUE(DevQueryCaps(device, CAPS_ADDITIONAL_GRAPHICS, 1, &caps));
  EXPECT_EQ(caps & CAPS_PALETTE_MANAGER, CAPS_PALETTE_MANAGER);
  platform::host::DestroyMemoryDevice(device);
  EXPECT_FALSE(DevQueryCaps(device, CAPS_ADDITIONAL_GRAPHICS, 1, &caps));
}

}  // namespace
