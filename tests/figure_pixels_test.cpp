// The figure's pels: small square sets drawn out by hand, and whole passes pinned by hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/shared.h"
#include "figure/drawing_pass.h"
#include "figure/squares.h"
#include "harness/memory_device.h"
#include "palette/color_ring.h"
#include "platform/graphics.h"
#include "platform/kernel.h"
#include "ring.h"

namespace {

using SquaresRoutine = void (*)(HPS, LONG, LONG, LONG);

struct SquaresPicture {
  const char* name;
  SquaresRoutine draw;
  LONG width, height, x, y, n;
  const char* picture;  // top row first; '.' the window colour, otherwise the index's last digit
};

TEST(FigurePels, SquareSetsFillConcentricRingsOneColourAPelApartAndClipAtTheEdges) {
  const SquaresPicture cases[] = {
      {"forward rings 0 to 3", DrawSquaresForward, 7, 7, 3, 3, 4,
       "3333333\n"
       "3222223\n"
       "3211123\n"
       "3210123\n"
       "3211123\n"
       "3222223\n"
       "3333333\n"},
      // 0, 146, 145, 144 outward.
      {"reverse rings", DrawSquaresReverse, 7, 7, 3, 3, 4,
       "4444444\n"
       "4555554\n"
       "4566654\n"
       "4560654\n"
       "4566654\n"
       "4555554\n"
       "4444444\n"},
      {"one dot", DrawSquaresReverse, 3, 3, 1, 1, 1,
       "...\n"
       ".0.\n"
       "...\n"},
      {"too few squares to reach the edges", DrawSquaresForward, 5, 3, 2, 1, 2,
       ".111.\n"
       ".101.\n"
       ".111.\n"},
      // Centre at (-1, 5), above the top-left corner: the dot and most rings are clipped away.
      {"clipped centre", DrawSquaresForward, 5, 5, -1, 5, 4,
       "123..\n"
       "223..\n"
       "333..\n"
       ".....\n"
       ".....\n"},
      {"more squares than the window needs", DrawSquaresReverse, 3, 3, 1, 1, 200,
       "666\n"
       "606\n"
       "666\n"},
      {"none", DrawSquaresForward, 3, 3, 1, 1, 0,
       "...\n"
       "...\n"
       "...\n"},
  };
  colorCount = BuildColorRing(colorTable);
  for (const SquaresPicture& c : cases) {
    SCOPED_TRACE(c.name);
    HDC device = platform::harness::CreateMemoryDevice(c.width, c.height);
    SIZEL page{0, 0};
    HPS ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(ps, NULLHANDLE);
    c.draw(ps, c.x, c.y, c.n);
    std::string picture;
    const std::vector<BYTE> pels = platform::harness::ReadIndices(device);
    for (std::size_t i = 0; i < pels.size(); ++i) {
      picture += pels[i] == 255 ? '.' : static_cast<char>('0' + pels[i] % 10);
      if ((i + 1) % c.width == 0) picture += '\n';
    }
    EXPECT_EQ(picture, c.picture);
    GpiDestroyPS(ps);
    platform::harness::DestroyMemoryDevice(device);
  }
}

// One whole pass for a width x height client, as the window procedure would start it; the index
// surface it leaves, top row first.
std::vector<BYTE> PassPels(USHORT width, USHORT height) {
  colorCount = BuildColorRing(colorTable);
  if (drawMutex == NULLHANDLE) DosCreateMutexSem(nullptr, &drawMutex, DC_SEM_SHARED, FALSE);
  clientSize = CLIENTSIZE{width, height};
  HDC device = platform::harness::CreateMemoryDevice(width, height);
  SIZEL page{0, 0};
  clientPs = GpiCreatePS(anchorBlock, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
#ifdef __EMSCRIPTEN__
  DrawFigureThread(0);  // no system threads: the pass on this one, its end the same sync point
#else
  std::thread(DrawFigureThread, 0).join();
#endif
  std::vector<BYTE> pels = platform::harness::ReadIndices(device);
  GpiDestroyPS(clientPs);
  clientPs = NULLHANDLE;
  platform::harness::DestroyMemoryDevice(device);
  return pels;
}

std::uint64_t Fnv1a64(const std::vector<BYTE>& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (BYTE b : bytes) hash = (hash ^ b) * 0x100000001b3u;
  return hash;
}

struct PinnedPass {
  USHORT width, height;
  std::uint64_t hash;  // FNV-1a 64 of the index surface, top row first
};

// Pinned after the pictures were looked at and checked against an independent model of the
// figure; any change to the figure's pels shows up here.
TEST(FigurePels, WholePassesLeaveThePinnedIndexSurfacesWithNoPelUnpainted) {
  const PinnedPass cases[] = {
      {300, 200, 0x9e43260d7062fa84u}, {640, 480, 0x2b21ee572dd8e11au},
      {100, 400, 0x96402706b80038bbu}, {1, 1, 0xaf63bd4c8601b7dfu},
      {4, 4, 0x1c71aa2d00b18212u},
  };
  for (const PinnedPass& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<BYTE> pels = PassPels(c.width, c.height);
    ASSERT_EQ(pels.size(), std::size_t{c.width} * c.height);
    // The centre set reaches every corner, so every pel has a ring colour.
    EXPECT_TRUE(
        std::all_of(pels.begin(), pels.end(),
                    [ring = testing_support::RingSize()](BYTE index) { return index < ring; }));
    EXPECT_EQ(Fnv1a64(pels), c.hash) << std::hex << "0x" << Fnv1a64(pels);
  }
}

struct PelCase {
  const char* why;
  LONG x, y;
  BYTE index;
};

TEST(FigurePels, ChosenPelsOfA300By200PassTakeTheColourOfTheLastShapeOverThem) {
  const PelCase cases[] = {
      // Centre set square 150 (147 - 3); no corner set, ribbon or band reaches the corner.
      {"bottom-left corner", 0, 0, 144},
      // Centre set square 0, painted over by the ribbon's step 100 (colour 30 + 100), whose box
      // spans x 80 to 160 and rows 100 to 106. Later ribbon boxes lie above or below row 100;
      // the band's boxes over column 150 keep to rows 110 and up, their twins to 89 and down.
      {"centre", 150, 100, 130},
      // Centre set square 149 (147 - 2), the nearest corner being 149 columns away.
      {"top-right corner", 299, 199, 145},
      // The ribbon's last step, 199, has colour 229 mod 147; its twin box spans rows -5 to 1.
      {"bottom edge under the ribbon", 150, 0, 82},
      // The bottom-left set's centre is covered by the band's step 60 (colour 30 + 60 / 3): its
      // box starts at column 60 and, at cos(2.51) x 66 = -53.4, spans rows 36 to 56. The twin
      // boxes that reach column 60 later keep to rows 143 and up.
      {"bottom-left set's centre", 60, 40, 50},
  };
  const std::vector<BYTE> pels = PassPels(300, 200);
  for (const PelCase& c : cases) {
    EXPECT_EQ(pels[static_cast<std::size_t>(199 - c.y) * 300 + c.x], c.index) << c.why;
  }
}

}  // namespace
