#include "graphics/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/shared.h"
#include "figure/drawing_pass.h"
#include "harness/memory_device.h"
#include "palette/color_ring.h"
#include "platform/graphics.h"
#include "platform/kernel.h"

namespace {

using platform::graphics::Box;
using platform::graphics::Rasterize;
using platform::graphics::RasterRecording;

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

// Paints pel by pel, in 64-bit arithmetic, the way the pixel rules read.
void ReferencePaint(const std::vector<Box>& boxes, std::vector<BYTE>& pels, LONG width,
                    LONG height) {
  // Both ends of a box are inclusive, so {0, 0, 0, 0} is one pel and x0 > x1 paints nothing. y
  // counts up from the bottom while rows are stored from the top: at height 3, y 0 lands in row 2.
  // Painting in list order lets later boxes win.
  for (const Box& box : boxes) {
    // Clipping before the loop keeps a box reaching to kMax from being walked beyond the surface;
    // at height 0 the upper limit is -1 and nothing runs.
    for (std::int64_t y = std::max<std::int64_t>(box.y0, 0);
         y <= std::min<std::int64_t>(box.y1, std::int64_t{height} - 1); ++y) {
      for (std::int64_t x = std::max<std::int64_t>(box.x0, 0);
           x <= std::min<std::int64_t>(box.x1, std::int64_t{width} - 1); ++x) {
        pels[static_cast<std::size_t>((height - 1 - y) * width + x)] = box.color;
      }
    }
  }
}

// Rasterize and the reference, both from the same random background, must agree on every pel.
void ExpectSameAsReference(const std::vector<Box>& boxes, LONG width, LONG height,
                           const std::string& what) {
  std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
  std::vector<BYTE> expected(static_cast<std::size_t>(width) * height);
  for (BYTE& pel : expected) pel = static_cast<BYTE>(random());
  std::vector<BYTE> actual = expected;
  ReferencePaint(boxes, expected, width, height);
  Rasterize(boxes, actual.empty() ? nullptr : actual.data(), width, height);
  if (actual == expected) return;
  std::size_t first = 0;
  while (actual[first] == expected[first]) ++first;
  ADD_FAILURE() << what << " on " << width << "x" << height << ": " << boxes.size()
                << " boxes; first wrong pel at column " << first % width << ", row "
                << first / width << " from the top: " << int{actual[first]} << " instead of "
                << int{expected[first]};
}

// Random boxes in drawing order, of the shapes that the rasterizer treats differently.
std::vector<Box> RandomBoxes(std::mt19937& random, LONG width, LONG height, int count) {
  // Reaches a quarter of the extent plus two pels past each side: for 300, from -77 to 377.
  auto near = [&](LONG extent) {
    return std::uniform_int_distribution<LONG>(-extent / 4 - 2, extent + extent / 4 + 2)(random);
  };
  auto any = [&] { return std::uniform_int_distribution<LONG>(kMin, kMax)(random); };
  // Gives 0 to n - 1, so n must be at least 1; the + 1 and + 2 in the calls below keep it so.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::vector<Box> boxes;
  // count is a minimum: a wave adds up to 12 boxes at once, so a list asked for 20 can end with
  // 31.
  while (static_cast<int>(boxes.size()) < count) {
    const BYTE color = static_cast<BYTE>(random());
    const LONG x = near(width);
    const LONG y = near(height);
    switch (pick(8)) {
      case 0:  // small
        boxes.push_back({x, y, x + pick(5), y + pick(5), color});
        break;
      case 1:  // a vertical line
        boxes.push_back({x, y, x, y + pick(height + 2), color});
        break;
      case 2:  // a horizontal line
        boxes.push_back({x, y, x + pick(width + 2), y, color});
        break;
      case 3: {  // a wave: each box shifted a little from the one before
        const LONG w = pick(width / 2 + 2);
        const LONG h = pick(height / 2 + 2);
        LONG dx = x;
        LONG dy = y;
        for (int n = pick(12); n >= 0; --n) {
          boxes.push_back({dx, dy, dx + w, dy + h, static_cast<BYTE>(color + n)});
          dx += pick(5) - 2;
          dy += pick(5) - 2;
        }
        break;
      }
      case 4: {  // a large box with smaller ones inside it
        const LONG x1 = x + pick(width + 2);
        const LONG y1 = y + pick(height + 2);
        boxes.push_back({x, y, x1, y1, color});
        for (int n = pick(6); n > 0; --n) {
          // Both corners stay inside the large box: bx is at most x1, and the width added is at
          // most x1 - bx.
          const LONG bx = x + pick(x1 - x + 1);
          const LONG by = y + pick(y1 - y + 1);
          boxes.push_back({bx, by, bx + pick(x1 - bx + 1), by + pick(y1 - by + 1), BYTE(n)});
        }
        break;
      }
      case 5:  // far off the surface, or huge
        // Taking min and max around x and y keeps the corners in order and (x, y) inside the box.
        boxes.push_back({std::min(x, any()), std::min(y, any()), std::max(x, any()),
                         std::max(y, any()), color});
        break;
      case 6:  // at the extremes of the coordinates
        // With kMin as its right edge the box is a single column at the lowest coordinate, and
        // must leave the surface alone.
        boxes.push_back({kMin, kMin, pick(2) ? kMax : kMin, pick(2) ? kMax : x, color});
        break;
      default:  // anything on or around the surface
        boxes.push_back({x, y, x + pick(width + 2), y + pick(height + 2), color});
        break;
    }
  }
  return boxes;
}

TEST(Rasterize, PaintsLikeThePelByPelReferenceOnRandomBoxes) {
  const struct {
    LONG width, height;
    int lists, boxes;
  } cases[] = {
      {1, 1, 50, 20},      {4, 4, 50, 40},      {33, 17, 40, 60},
      {17, 300, 20, 200},  {300, 200, 20, 400}, {641, 479, 2, 2000},
      {2050, 40, 4, 800},  {3, 1100, 6, 300},   {40, 30, 1, 70000},  // longer than one run of boxes
      {4096, 70, 2, 600},   // rows 4 KiB apart: bands of half a tile row
      {4096, 4096, 1, 60},  // large enough to be painted on several threads
  };
  for (const auto& c : cases) {
    std::mt19937 random(static_cast<unsigned>(c.width * 31 + c.height));
    for (int list = 0; list < c.lists; ++list) {
      ExpectSameAsReference(RandomBoxes(random, c.width, c.height, c.boxes), c.width, c.height,
                            "random list " + std::to_string(list));
    }
  }
}

TEST(Rasterize, LaterBoxesWinWhereverTheyOverlapEarlierOnes) {
  // Each box of a wave is covered by the next but one, shifted by a pel; the last ones show.
  std::vector<Box> boxes;
  // One wave moves right and up, the other left and down, until they overlap: at i = 199 the boxes
  // are {199, 66, 289, 126} and {201, 1, 291, 61}.
  for (LONG i = 0; i < 200; ++i) {
    boxes.push_back({i, i / 3, i + 90, i / 3 + 60, static_cast<BYTE>(i)});
    boxes.push_back({400 - i, 100 - i / 2, 490 - i, 160 - i / 2, static_cast<BYTE>(i + 100)});
  }
  for (LONG x = 0; x < 500; x += 7) boxes.push_back({x, 0, x, 199, 7});
  boxes.push_back({-10, 50, 600, 50, 9});
  ExpectSameAsReference(boxes, 500, 200, "two crossing waves over lines");
  std::reverse(boxes.begin(), boxes.end());
  ExpectSameAsReference(boxes, 500, 200, "the same reversed");

  // Far more boxes than a 16-bit count holds: a box covering everything, then small ones.
  std::vector<Box> many(70000, Box{-9, -9, -9, -9, 1});
  // The large box falls before, on and after index 65535, the highest a 16-bit number holds, with
  // 200 small ones following it. The last index written is 65736, within the 70000. The filler
  // boxes at -9 lie off the surface.
  for (std::size_t at : {65533u, 65534u, 65535u, 65536u}) {
    std::vector<Box> list = many;
    list[at] = {0, 0, 63, 63, 2};
    for (LONG i = 0; i < 200; ++i) list[at + 1 + i] = {i % 64, i / 4, i % 64 + 1, i / 4, BYTE(i)};
    ExpectSameAsReference(list, 64, 64, "small boxes over a large one at " + std::to_string(at));
  }
}

TEST(Rasterize, EmptySurfacesAndEmptyListsTouchNothing) {
  const std::vector<Box> boxes{{kMin, kMin, kMax, kMax, 1}, {0, 0, 0, 0, 2}};
  std::vector<BYTE> guard(64, 42);
  // The guard value 42 is neither box's colour, so a single stray write would show.
  for (const auto& [width, height] : {std::pair{0, 0}, {0, 5}, {5, 0}, {-3, 4}, {4, -3}}) {
    Rasterize(boxes, guard.data(), width, height);
  }
  Rasterize({}, guard.data(), 8, 8);
  EXPECT_EQ(guard, std::vector<BYTE>(64, 42));
  ExpectSameAsReference({{kMin, kMin, kMax, kMax, 1}}, 4, 3, "one box over everything");
}

TEST(RasterRecording, SeesOnlyItsOwnThreadAndNests) {
  std::vector<BYTE> pels(4, 0);
  const std::vector<Box> boxes{{0, 0, 1, 1, 3}};
  RasterRecording outer;
  {
    RasterRecording inner;
    Rasterize(boxes, pels.data(), 2, 2);
    EXPECT_EQ(inner.boxes().size(), 1u);
  }
  EXPECT_TRUE(outer.boxes().empty());
#ifndef __EMSCRIPTEN__  // the web build has no system threads
  std::thread([&] { Rasterize(boxes, pels.data(), 2, 2); }).join();
  EXPECT_TRUE(outer.boxes().empty());
#endif
  Rasterize(boxes, pels.data(), 2, 2);
  EXPECT_EQ(outer.boxes().size(), 1u);
}

// Runs the real drawing pass at each size on a memory device, recording its boxes.
class FigureBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    colorCount = BuildColorRing(colorTable);
    if (drawMutex == NULLHANDLE) {
      ASSERT_EQ(DosCreateMutexSem(nullptr, &drawMutex, 0, FALSE), 0u);
    }
  }

  // The recorded boxes, and the pels the pass left on the device.
  std::vector<Box> Draw(LONG width, LONG height, std::vector<BYTE>& drawn) {
    HDC device = platform::harness::CreateMemoryDevice(width, height);
    SIZEL page{0, 0};
    clientPs = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    clientSize.store(CLIENTSIZE{static_cast<USHORT>(width), static_cast<USHORT>(height)});
    std::vector<Box> boxes;
    {
      RasterRecording recording;
      DrawFigureThread(0);
      drawn = platform::harness::ReadIndices(device);
      boxes.assign(recording.boxes().begin(), recording.boxes().end());
    }
    GpiDestroyPS(clientPs);
    platform::harness::DestroyMemoryDevice(device);
    clientPs = NULLHANDLE;
    return boxes;
  }
};

TEST_F(FigureBoxes, ThePassPaintsWhatTheReferencePaintsFromItsBoxes) {
  for (const auto& [width, height] :
       {std::pair{300, 200}, {1, 1}, {4, 4}, {100, 400}, {641, 479}, {1280, 720}}) {
    std::vector<BYTE> drawn;
    const std::vector<Box> boxes = Draw(width, height, drawn);
    ASSERT_FALSE(boxes.empty());
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // A pel that no box covers stays 255 here, and the device must hold 255 there too.
    std::vector<BYTE> expected(static_cast<std::size_t>(width) * height, 255);
    ReferencePaint(boxes, expected, width, height);
    EXPECT_EQ(drawn, expected) << "the pass on " << size;
    // The same boxes on other surfaces, which they overrun or leave partly bare.
    for (const auto& [w, h] :
         {std::pair{width, height}, {width / 2 + 1, height + 3}, {0, height}, {width, 0}}) {
      ExpectSameAsReference(boxes, w, h, "the boxes of the pass on " + size);
    }
  }
}

}  // namespace
