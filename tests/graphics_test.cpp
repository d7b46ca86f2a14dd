/*
 * Checks drawing, palettes, surfaces and device capabilities without a real display. The drawing
 * tests share one fixture: it opens a presentation space on a memory device, sends lines and boxes
 * through the Gpi calls, and reads the device's palette indices back to compare with a picture
 * written as text. Opening comes first, because drawing needs the space and the picture needs the
 * width. The palette, surface and capability tests need no fixture and make what they use
 * themselves.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/palette.h"
#include "graphics/surface.h"
#include "harness/memory_device.h"

namespace {

// A small memory device and a presentation space on it; Picture() shows it top row first, one
// character a pel: '.' for the window colour, otherwise the index's last digit.
class Pels : public ::testing::Test {
 protected:
  // Starts with TearDown, so that one test can open several sizes in turn without keeping the
  // earlier space and device.
  void Open(LONG width, LONG height) {
    TearDown();
    device = platform::harness::CreateMemoryDevice(width, height);
    SIZEL page{0, 0};
    ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(ps, NULLHANDLE);
    this->width = width;
  }
  // Runs from Open as well as after the test. The space goes before the device it was created on.
  void TearDown() override {
    GpiDestroyPS(ps);
    platform::harness::DestroyMemoryDevice(device);
  }
  // Coordinates count from the bottom left, so y = 0 is the last line of Picture().
  void Line(LONG x0, LONG y0, LONG x1, LONG y1, LONG color) {
    POINTL from{x0, y0}, to{x1, y1};
    GpiSetColor(ps, color);
    GpiMove(ps, &from);
    EXPECT_EQ(GpiLine(ps, &to), GPI_OK);
  }
  // The two zeros are the corner rounding: the filled box has square corners.
  void Box(LONG x0, LONG y0, LONG x1, LONG y1, LONG color) {
    POINTL from{x0, y0}, to{x1, y1};
    GpiSetColor(ps, color);
    GpiMove(ps, &from);
    EXPECT_EQ(GpiBox(ps, DRO_FILL, &to, 0, 0), GPI_OK);
  }
  // A line break follows each full row: at width 6, after pels 5 and 11. Colours 1 and 11 would
  // look alike, so the pictures use single digits. A surface without pels never reaches the
  // division by width.
  std::string Picture() {
    std::string out;
    auto pels = platform::harness::ReadIndices(device);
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

// Clipped lines must still return GPI_OK, which Line() checks. Of the line from x = -4 to 1 only
// columns 0 and 1 are on the surface, hence the "44" at the top left.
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

// Where the line passes exactly between two pels, the one nearer its start is set. From (4, 0) to
// (0, 2), x = 3 lies at y = 0.5 and stays in row 0, and x = 1 lies at 1.5 and stays in row 1.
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
  // Given from the top right to the lower left, this still fills columns 1 to 4 of rows 2 and 3.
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
  // Read directly, since Picture() would show 254 as a plain 4.
  auto pels = platform::harness::ReadIndices(device);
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
  EXPECT_TRUE(platform::harness::ReadIndices(device).empty());
}

TEST_F(Pels, CallsOnAnUnknownOrDestroyedSpaceAreRefusedAndDrawNothing) {
  Open(2, 1);
  HPS stale = ps;
  ASSERT_TRUE(GpiDestroyPS(stale));
  SIZEL page{0, 0};
  // A new space on the same device: the old handle must stay refused even when another space has
  // been created since.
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

// Animation changes entries the palette has and nothing else: a range reaching beyond them is
// refused whole, however its start and count add up.
TEST(Palette, AnimationOfARangeBeyondTheEntriesIsRefusedAndChangesNothing) {
  struct Case {
    ULONG start, count;
    BOOL accepted;
  };
  // A range is accepted when it ends at or before entry 3, so an empty one at 3 passes and an
  // empty one at 4 does not. In 32 bits 1 + 0xFFFFFFFF wraps to 0, which a check of the sum alone
  // would accept.
  const Case cases[] = {
      {0, 3, TRUE},    {1, 2, TRUE},           {3, 0, TRUE},           {0, 4, FALSE},
      {2, 2, FALSE},   {3, 1, FALSE},          {4, 0, FALSE},          {254, 1, FALSE},
      {255, 1, FALSE}, {1, 0xFFFFFFFF, FALSE}, {0xFFFFFFFF, 2, FALSE},
  };
  ULONG initial[3] = {0x010101, 0x020202, 0x030303};
  ULONG update[4] = {0xA0A0A0, 0xB0B0B0, 0xC0C0C0, 0xD0D0D0};
  for (const Case& c : cases) {
    HPAL palette = GpiCreatePalette(0, 0, LCOLF_CONSECRGB, 3, initial);
    ASSERT_NE(palette, NULLHANDLE);
    EXPECT_EQ(GpiAnimatePalette(palette, LCOLF_CONSECRGB, c.start, c.count, update), c.accepted)
        << c.start << "+" << c.count;
    platform::graphics::PaletteEntries entries;
    ASSERT_TRUE(platform::graphics::QueryPaletteEntries(palette, entries));
    EXPECT_EQ(entries.count, 3u);
    // Looks past the three entries too, which must stay zero. For start 1 and count 2, entries 1
    // and 2 take update[0] and update[1]. The sum cannot wrap here, as accepted is tested first.
    for (ULONG i = 0; i < entries.entries.size(); ++i) {
      const bool changed = c.accepted && i >= c.start && i < c.start + c.count;
      const ULONG expected = changed ? update[i - c.start] : i < 3 ? initial[i] : 0;
      ASSERT_EQ(entries.entries[i], expected) << c.start << "+" << c.count << " at " << i;
    }
    GpiDeletePalette(palette);
  }
}

// A size the surface cannot have leaves it empty, clipping everything, rather than throwing or
// keeping a size its pels do not have.
TEST(Surface, ASizeItCannotHaveLeavesItEmpty) {
  // -2 times -3 is a positive 6, so the sides must be checked and not just the area.
  const SIZEL cases[] = {
      {-1, 1}, {1, -1}, {-1, -1}, {-2, -3}, {0x10000, 1}, {1, 0x10000}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const SIZEL& size : cases) {
    platform::graphics::Surface surface;
    // Gives the surface pels first, so that the refused size has something to clear.
    ASSERT_TRUE(surface.Reset(3, 2));
    EXPECT_FALSE(surface.Reset(size.cx, size.cy)) << size.cx << "x" << size.cy;
    EXPECT_EQ(surface.width, 0);
    EXPECT_EQ(surface.height, 0);
    EXPECT_TRUE(surface.pels.empty());
  }
  platform::graphics::Surface surface;
  // A zero side is a valid size, unlike those above: it is accepted and the height is kept.
  EXPECT_TRUE(surface.Reset(0, 5));
  EXPECT_EQ(surface.height, 5);
}

TEST(DeviceCaps, AMemoryDeviceReportsThePaletteManager) {
  HDC device = platform::harness::CreateMemoryDevice(1, 1);
  LONG caps = 0;
  ASSERT_TRUE(DevQueryCaps(device, CAPS_ADDITIONAL_GRAPHICS, 1, &caps));
  // Masked, because the device may report other capabilities in the same value.
  EXPECT_EQ(caps & CAPS_PALETTE_MANAGER, CAPS_PALETTE_MANAGER);
  platform::harness::DestroyMemoryDevice(device);
  EXPECT_FALSE(DevQueryCaps(device, CAPS_ADDITIONAL_GRAPHICS, 1, &caps));
}

}  // namespace
