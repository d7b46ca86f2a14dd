/*
 * Checks how palette indices, one byte a pel, become 32-bit colours, first in the bare kernels and
 * then through a client's surface. The kernel tests run the same rectangles through each
 * ExpandKernel value listed below and compare every output pel with a plain lookup or a single
 * colour. The ClientPels tests write or draw indices into a surface, realize a palette on the
 * view, and read the result back through PelExpansion or Lend. Both readers depend on the
 * surface's mutex being free, so a test has to release it before it reads.
 */
#include "graphics/expand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "driver/driver.h"
#include "graphics/device_context.h"
#include "graphics/presentation_space.h"
#include "graphics/surface.h"
#include "no_driver.h"
#include "platform/graphics.h"
#include "presenter/pel_expansion.h"
#include "window/client_pels.h"

namespace {

using platform::graphics::ExpandKernel;

// Runs each TEST_P once per kernel. The skip in SetUp also keeps the test body from running, so a
// kernel the CPU lacks is never called.
class Kernels : public testing::TestWithParam<ExpandKernel> {
 protected:
  void SetUp() override {
    if (!platform::graphics::Supported(GetParam())) GTEST_SKIP() << "not on this CPU";
  }
};

// Rectangles at every start alignment and many widths, with strides wider than a row, so that
// the head, the wide body and the tail of each row all meet their edges; a guard band of a
// marker colour shows that nothing outside the rectangle is written.
TEST_P(Kernels, ExpandLikeAPelAtATimeLookup) {
  // The fixed seed gives the same colours and indices on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::array<ULONG, 256> lookup;
  for (ULONG& colour : lookup) colour = static_cast<ULONG>(random());
  // Both strides exceed the largest offset plus the largest width, 7 + 80 = 87, so even the last
  // row of the shifted rectangle ends inside its buffer.
  constexpr std::size_t kRows = 3, kInStride = 97, kOutStride = 91;  // in pels
  std::vector<BYTE> in(kRows * kInStride);
  // Runs of one index, from one pel to longer than the widest store, as the figure has them.
  for (std::size_t i = 0; i < in.size();) {
    // A run is 1 to 40 pels long and is cut at the end of the buffer. The inner loop advances i
    // itself, which is why the outer loop has no step.
    const std::size_t run = 1 + random() % 40;
    const auto index = static_cast<BYTE>(random());
    for (std::size_t end = std::min(in.size(), i + run); i < end; ++i) in[i] = index;
  }
  constexpr ULONG kMarker = 0xDEADBEEF;
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t width = 0; width <= 80; ++width) {
      // The 8 spare pels leave room for the start to shift by up to 7.
      std::vector<ULONG> out(kRows * kOutStride + 8, kMarker);
      // The input stride is in bytes, which here equals pels, while the output stride must be
      // converted from pels to bytes.
      platform::graphics::Expand({&lookup, in.data() + offset, kInStride, out.data() + offset,
                                  kOutStride * sizeof(ULONG), width, kRows},
                                 GetParam());
      for (std::size_t i = 0; i < out.size(); ++i) {
        // For i below offset the unsigned subtraction wraps and row and column mean nothing;
        // written is then false, and the lookup that would use them is not evaluated. With offset
        // 3, i = 95 gives 92, so row 1, column 1.
        const std::size_t row = (i - offset) / kOutStride, column = (i - offset) % kOutStride;
        const bool written = i >= offset && row < kRows && column < width;
        const ULONG expected = written ? lookup[in[offset + row * kInStride + column]] : kMarker;
        ASSERT_EQ(out[i], expected) << "offset " << offset << " width " << width << " at " << i;
      }
    }
  }
}

// The stride of 41 leaves at least 4 marker pels between the rows at the widest fill of 37, so a
// store running past a row's end shows up.
TEST_P(Kernels, FillOnlyTheRectangle) {
  constexpr std::size_t kRows = 2, kStride = 41;
  constexpr ULONG kMarker = 0xDEADBEEF, kColour = 0xFF123456;
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t width = 0; width <= 37; ++width) {
      std::vector<ULONG> out(kRows * kStride + 8, kMarker);
      platform::graphics::Fill(kColour, out.data() + offset, kStride * sizeof(ULONG), width, kRows,
                               GetParam());
      for (std::size_t i = 0; i < out.size(); ++i) {
        const bool written =
            i >= offset && (i - offset) / kStride < kRows && (i - offset) % kStride < width;
        ASSERT_EQ(out[i], written ? kColour : kMarker)
            << "offset " << offset << " width " << width << " at " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Expand, Kernels,
                         testing::Values(ExpandKernel::kPortable, ExpandKernel::kSse2,
                                         ExpandKernel::kSse41),
                         [](const testing::TestParamInfo<ExpandKernel>& info) {
                           // GoogleTest takes this as the test's suffix, so Name must give each
                           // kernel a different text of letters, digits or underscores.
                           return std::string(platform::graphics::Name(info.param));
                         });

// Fails where the parametrised tests would skip: the kernel chosen for this CPU has to be one it
// can run.
TEST(Expand, TheProgramsKernelRunsHere) {
  EXPECT_TRUE(platform::graphics::Supported(platform::graphics::BestKernel()));
}

using testing_support::NoDriver;

// What the client lends, copied out.
struct Lent {
  std::vector<BYTE> indices;  // width bytes a row
  LONG width = 0, height = 0;
  std::array<ULONG, 256> palette{};
  ULONG paletteVersion = 0, indicesVersion = 0;
};
// Copies inside the callback, so that the result can be compared after Lend has returned. If Lend
// refuses, the expectation fails and the caller gets an empty Lent.
Lent LendOf(const platform::window::ClientPels& view) {
  Lent lent;
  EXPECT_TRUE(view.Lend([&](const platform::driver::Pels& pels) {
    lent.width = pels.width;
    lent.height = pels.height;
    for (LONG y = 0; y < pels.height; ++y) {
      // Steps by stride but takes only width bytes, which keeps any padding between rows out of
      // the comparison.
      lent.indices.insert(lent.indices.end(), pels.indices + y * pels.stride,
                          pels.indices + y * pels.stride + pels.width);
    }
    lent.palette = *pels.palette;
    lent.paletteVersion = pels.paletteVersion;
    lent.indicesVersion = pels.indicesVersion;
  }));
  return lent;
}

// A pass drawing into view's surface, one filled box at the origin in colour.
void DrawBox(platform::window::ClientPels& view, LONG colour) {
  HDC device = platform::graphics::CreateDeviceContext(view.surface(), &view, 0);
  SIZEL page{0, 0};
  HPS ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  POINTL origin{0, 0};
  GpiMove(ps, &origin);
  GpiSetColor(ps, colour);
  // Both corners are the origin, so the box covers exactly one pel, the bottom-left one.
  ASSERT_EQ(GpiBox(ps, DRO_FILL, &origin, 0, 0), GPI_OK);
  platform::graphics::FlushPresentationSpace(ps);
  GpiDestroyPS(ps);
  platform::graphics::DestroyDeviceContext(device);
}

TEST(ClientPels, ExpandedPelsAreAnchoredBottomLeftWithTheWindowColourBeyondThem) {
  NoDriver driver;
  platform::window::ClientPels view(driver);
  platform::presenter::PelExpansion expansion;
  ASSERT_TRUE(view.Resize(2, 2));
  {
    auto& surface = *view.surface();
    // The inner block gives the lock back before Expand is called, which would otherwise return
    // false.
    std::lock_guard lock(surface.mutex);
    surface.pels = {1, 2, 3, 4};  // top row 1 2, bottom row 3 4
  }
  const ULONG white = platform::graphics::kWindowColorRgb;
  std::vector<ULONG> out(3 * 3, 0);
  ASSERT_TRUE(expansion.Expand(view, out.data(), 3 * sizeof(ULONG), 3, 3));
  EXPECT_EQ(out, std::vector<ULONG>(9, white)) << "nothing realized yet";

  // The top byte of 0x01 must not reach the output: pel 1 looks up 0x01110000 and comes out as
  // 0x110000.
  ULONG table[5] = {0x01000000, 0x01110000, 0x01002200, 0x01000033, 0x01444444};
  HPAL palette = GpiCreatePalette(0, 0, LCOLF_CONSECRGB, 5, table);
  EXPECT_EQ(view.Realize(palette), 5);
  EXPECT_EQ(view.Realize(palette), 0) << "realizing again changes nothing";
  ASSERT_TRUE(expansion.Expand(view, out.data(), 3 * sizeof(ULONG), 3, 3));
  EXPECT_EQ(out, (std::vector<ULONG>{white, white, white,           // above the surface
                                     0x110000, 0x002200, white,     // its top row
                                     0x000033, 0x444444, white}));  // its bottom row
  ASSERT_TRUE(expansion.Expand(view, out.data(), 3 * sizeof(ULONG), 3, 3, 0xFF000000));
  for (ULONG pixel : out) EXPECT_EQ(pixel >> 24, 0xFFu) << "opaque everywhere";
  EXPECT_EQ(out[3], 0xFF110000u);
  // A canvas's pixels hold red in the lowest byte; the layout asked for next is kept again.
  const ULONG opaqueWhite = 0xFF000000 | white;
  ASSERT_TRUE(expansion.Expand(view, out.data(), 3 * sizeof(ULONG), 3, 3, 0xFF000000,
                               platform::presenter::PelLayout::kXbgr));
  EXPECT_EQ(out, (std::vector<ULONG>{opaqueWhite, opaqueWhite, opaqueWhite, 0xFF000011, 0xFF002200,
                                     opaqueWhite, 0xFF330000, 0xFF444444, opaqueWhite}));
  std::vector<ULONG> small(1, 0);
  // With one pel of room, index 3 at the bottom left is shown, and 0x01000033 becomes 0x000033.
  // Blue in the lowest byte also shows that the layout of the previous call does not stick.
  ASSERT_TRUE(expansion.Expand(view, small.data(), sizeof(ULONG), 1, 1));
  EXPECT_EQ(small[0], 0x000033u) << "a smaller output shows the bottom-left pel, alpha gone";

  ASSERT_TRUE(view.Resize(3, 3));
  const BYTE w = platform::graphics::kWindowColorIndex;
  EXPECT_EQ(LendOf(view).indices, (std::vector<BYTE>{w, w, w, 1, 2, w, 3, 4, w}))
      << "growing keeps the pels anchored bottom-left";
  EXPECT_EQ(view.Size().cx, 3);
  EXPECT_EQ(view.Size().cy, 3);
#ifndef __EMSCRIPTEN__  // one thread there: no pass holds the lock while another thread runs
  {
    auto& surface = *view.surface();
    std::lock_guard lock(surface.mutex);  // as a drawing pass holds it
    // Both calls must refuse at once: waiting for the lock would hang, as this very thread holds
    // it.
    EXPECT_FALSE(expansion.Expand(view, out.data(), 3 * sizeof(ULONG), 3, 3));
    EXPECT_FALSE(view.Lend([](const platform::driver::Pels&) { FAIL() << "lent while drawn"; }));
  }
#endif
  GpiDeletePalette(palette);
}

// Each version moves with a change of what it is of and nothing else: a presenter that keeps
// the indices itself uploads them once a change.
TEST(ClientPels, TheIndicesAndThePaletteEachHaveAVersionThatMovesWithThemAlone) {
  NoDriver driver;
  platform::window::ClientPels view(driver);
  ASSERT_TRUE(view.Resize(2, 1));
  const BYTE w = platform::graphics::kWindowColorIndex;
  Lent before = LendOf(view);
  EXPECT_EQ(before.indices, (std::vector<BYTE>{w, w}));
  EXPECT_EQ(before.palette[0], platform::graphics::kWindowColorRgb) << "nothing realized yet";
  ULONG table[2] = {0x123456, 0x654321};
  HPAL palette = GpiCreatePalette(0, 0, LCOLF_CONSECRGB, 2, table);
  // The steps build on one another and run in order: the palette is realized before it is
  // animated, and the box is drawn before the erase.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool indices, colours;  // which of the two versions moves
  };
  const Step steps[] = {
      {"nothing", [] {}, false, false},
      {"realized", [&] { view.Realize(palette); }, false, true},
      {"animated", [&] { view.PaletteAnimated(palette); }, false, true},
      {"a pass drew", [&] { DrawBox(view, 1); }, true, false},
      {"erased", [&] { view.Erase(); }, true, false},
      {"resized", [&] { ASSERT_TRUE(view.Resize(1, 1)); }, true, false},
  };
  for (const Step& step : steps) {
    step.change();
    const Lent after = LendOf(view);
    // Only a difference is asked for, so a version need not grow by one.
    EXPECT_EQ(after.indicesVersion != before.indicesVersion, step.indices) << step.what;
    EXPECT_EQ(after.paletteVersion != before.paletteVersion, step.colours) << step.what;
    // Compared as a std::string because == on two const char* would compare addresses. The surface
    // is 2 by 1, so the one-pel box changes the left index and leaves the right one at w.
    if (std::string(step.what) == "a pass drew") {
      EXPECT_EQ(after.indices, (std::vector<BYTE>{1, w}));
    }
    // Each step is measured against the one before it. Without this, the palette version moved by
    // "realized" would still differ at "a pass drew" and fail that step.
    before = after;
  }
  // before now holds the state after the last step, so the realized colours have outlasted the
  // erase and the resize.
  EXPECT_EQ(before.palette[1], 0x654321u);
  EXPECT_EQ(before.palette[2], platform::graphics::kWindowColorRgb) << "beyond the palette";
  // Counts the PaletteAnimated call alone; realizing the palette does not add to it.
  EXPECT_EQ(view.Animations(), 1u);
  GpiDeletePalette(palette);
}

}  // namespace
