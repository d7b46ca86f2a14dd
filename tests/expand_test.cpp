#include "graphics/expand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "driver/driver.h"
#include "graphics/device_context.h"
#include "graphics/presentation_space.h"
#include "graphics/surface.h"
#include "platform/graphics.h"
#include "window/client_view.h"

namespace {

using platform::graphics::ExpandKernel;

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
  std::mt19937 random(7);
  std::array<ULONG, 256> lookup;
  for (ULONG& colour : lookup) colour = static_cast<ULONG>(random());
  constexpr std::size_t kRows = 3, kInStride = 97, kOutStride = 91;  // in pels
  std::vector<BYTE> in(kRows * kInStride);
  // Runs of one index, from one pel to longer than the widest store, as the figure has them.
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t run = 1 + random() % 40;
    const auto index = static_cast<BYTE>(random());
    for (std::size_t end = std::min(in.size(), i + run); i < end; ++i) in[i] = index;
  }
  constexpr ULONG kMarker = 0xDEADBEEF;
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t width = 0; width <= 80; ++width) {
      std::vector<ULONG> out(kRows * kOutStride + 8, kMarker);
      platform::graphics::Expand({&lookup, in.data() + offset, kInStride, out.data() + offset,
                                  kOutStride * sizeof(ULONG), width, kRows},
                                 GetParam());
      for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t row = (i - offset) / kOutStride, column = (i - offset) % kOutStride;
        const bool written = i >= offset && row < kRows && column < width;
        const ULONG expected = written ? lookup[in[offset + row * kInStride + column]] : kMarker;
        ASSERT_EQ(out[i], expected) << "offset " << offset << " width " << width << " at " << i;
      }
    }
  }
}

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
                           return std::string(platform::graphics::Name(info.param));
                         });

TEST(Expand, TheProgramsKernelRunsHere) {
  EXPECT_TRUE(platform::graphics::Supported(platform::graphics::BestKernel()));
}

class NoDriver final : public platform::driver::Driver {
 public:
  LONG Capabilities() override { return 0; }
  std::unique_ptr<platform::driver::FrameView> CreateFrame(const platform::driver::FrameSpec&,
                                                           LONG*, LONG*) override {
    return nullptr;
  }
  void OpenMessageBox(ULONG, HWND, const std::string&, const std::string&) override {}
  void DismissMessageBox(ULONG) override {}
  void WaitForEvents(platform::driver::EventSink&) override {}
  void Wake() override {}
};

TEST(ClientView, ExpandAnchorsThePelsBottomLeftAndShowsTheWindowColourBeyondThem) {
  NoDriver driver;
  platform::window::ClientView view(driver);
  ASSERT_TRUE(view.Resize(2, 2));
  {
    auto& surface = *view.surface();
    std::lock_guard lock(surface.mutex);
    surface.pels = {1, 2, 3, 4};  // top row 1 2, bottom row 3 4
  }
  const ULONG white = platform::graphics::kWindowColorRgb;
  std::vector<ULONG> out(3 * 3, 0);
  ASSERT_TRUE(view.Expand(out.data(), 3 * sizeof(ULONG), 3, 3));
  EXPECT_EQ(out, std::vector<ULONG>(9, white)) << "nothing realized yet";

  ULONG table[5] = {0x01000000, 0x01110000, 0x01002200, 0x01000033, 0x01444444};
  HPAL palette = GpiCreatePalette(0, 0, LCOLF_CONSECRGB, 5, table);
  EXPECT_EQ(view.Realize(palette), 5);
  EXPECT_EQ(view.Realize(palette), 0) << "realizing again changes nothing";
  ASSERT_TRUE(view.Expand(out.data(), 3 * sizeof(ULONG), 3, 3));
  EXPECT_EQ(out, (std::vector<ULONG>{white, white, white,           // above the surface
                                     0x110000, 0x002200, white,     // its top row
                                     0x000033, 0x444444, white}));  // its bottom row
  ASSERT_TRUE(view.Expand(out.data(), 3 * sizeof(ULONG), 3, 3, 0xFF000000));
  for (ULONG pixel : out) EXPECT_EQ(pixel >> 24, 0xFFu) << "opaque everywhere";
  EXPECT_EQ(out[3], 0xFF110000u);
  // A canvas's pixels hold red in the lowest byte; the layout asked for next is kept again.
  const ULONG opaqueWhite = 0xFF000000 | white;
  ASSERT_TRUE(view.Expand(out.data(), 3 * sizeof(ULONG), 3, 3, 0xFF000000,
                          platform::driver::PelLayout::kXbgr));
  EXPECT_EQ(out, (std::vector<ULONG>{opaqueWhite, opaqueWhite, opaqueWhite, 0xFF000011, 0xFF002200,
                                     opaqueWhite, 0xFF330000, 0xFF444444, opaqueWhite}));
  ASSERT_TRUE(view.Expand(out.data(), 3 * sizeof(ULONG), 3, 3));
  EXPECT_EQ(out[3], 0x110000u) << "back to 0x00RRGGBB";
  std::vector<ULONG> small(1, 0);
  ASSERT_TRUE(view.Expand(small.data(), sizeof(ULONG), 1, 1));
  EXPECT_EQ(small[0], 0x000033u) << "a smaller output shows the bottom-left pel";

  ASSERT_TRUE(view.Resize(3, 3));
  const BYTE w = platform::graphics::kWindowColorIndex;
  platform::driver::IndexedPels read;
  ASSERT_TRUE(view.ReadIndexed(read));
  EXPECT_EQ(read.indices, (std::vector<BYTE>{w, w, w, 1, 2, w, 3, 4, w}))
      << "growing keeps the pels anchored bottom-left";
  EXPECT_EQ(view.Size().cx, 3);
  EXPECT_EQ(view.Size().cy, 3);
  // In place, the same pels; the count of drawings moves with every change of them only.
  auto viewed = [&] {
    platform::driver::IndexedView seen;
    std::vector<BYTE> pels;
    EXPECT_TRUE(view.ViewIndexed([&](const platform::driver::IndexedView& v) {
      seen = v;
      pels.assign(v.indices, v.indices + static_cast<std::size_t>(v.width) * v.height);
    }));
    return std::pair{seen.drawings, pels};
  };
  const auto [drawings, pels] = viewed();
  EXPECT_EQ(pels, read.indices);
  view.PaletteAnimated(palette);
  EXPECT_EQ(view.Realize(palette), 0);
  EXPECT_EQ(viewed().first, drawings) << "colours moved, pels stayed";
  {
    HDC device = platform::graphics::CreateDeviceContext(view.surface(), &view, 0);
    SIZEL page{0, 0};
    HPS ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    POINTL origin{0, 0};
    GpiMove(ps, &origin);
    ASSERT_EQ(GpiBox(ps, DRO_FILL, &origin, 0, 0), GPI_OK);
    platform::graphics::FlushPresentationSpace(ps);
    GpiDestroyPS(ps);
    platform::graphics::DestroyDeviceContext(device);
  }
  EXPECT_EQ(viewed().first, drawings + 1) << "a pass drew";
  view.Erase();
  EXPECT_EQ(viewed().first, drawings + 2) << "erased";
  ASSERT_TRUE(view.Resize(4, 3));
  EXPECT_EQ(viewed().first, drawings + 3) << "resized";
#ifndef __EMSCRIPTEN__  // one thread there: no pass holds the lock while another thread runs
  {
    auto& surface = *view.surface();
    std::lock_guard lock(surface.mutex);  // as a drawing pass holds it
    EXPECT_FALSE(view.Expand(out.data(), 4 * sizeof(ULONG), 4, 3));
    EXPECT_FALSE(view.ReadIndexed(read));
    EXPECT_FALSE(view.ViewIndexed([](const platform::driver::IndexedView&) {}));
  }
#endif
  GpiDeletePalette(palette);
}

// A presenter that keeps the indices itself reads them once per change: after a drawing pass,
// an erase or a resize, never while a pass writes them, and not again while nothing changed.
TEST(ClientView, ReadIndicesHandsOutEachChangeOnceAndLookupTheCurrentColours) {
  NoDriver driver;
  platform::window::ClientView view(driver);
  ASSERT_TRUE(view.Resize(2, 1));
  std::vector<BYTE> seen;
  int reads = 0;
  auto read = [&](const platform::driver::IndexView& indices) {
    ++reads;
    seen.assign(indices.pels, indices.pels + indices.width * indices.height);
  };
  ULONG generation = 0;
  const BYTE w = platform::graphics::kWindowColorIndex;
  ASSERT_TRUE(view.ReadIndices(&generation, read));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(seen, (std::vector<BYTE>{w, w}));
  ASSERT_TRUE(view.ReadIndices(&generation, read));
  EXPECT_EQ(reads, 1) << "nothing changed";

  HDC device = platform::graphics::CreateDeviceContext(view.surface(), &view, 0);
  SIZEL page{0, 0};
  HPS ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  POINTL origin{0, 0};
  GpiMove(ps, &origin);
  GpiSetColor(ps, 7);
  ASSERT_EQ(GpiBox(ps, DRO_FILL, &origin, 0, 0), GPI_OK);
  EXPECT_TRUE(view.ReadIndices(&generation, read));
  EXPECT_EQ(reads, 1) << "the box is still buffered: no pass has drawn it";
  platform::graphics::FlushPresentationSpace(ps);
  ASSERT_TRUE(view.ReadIndices(&generation, read));
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(seen, (std::vector<BYTE>{7, w}));
#ifndef __EMSCRIPTEN__  // as above
  {
    std::lock_guard lock(view.surface()->mutex);  // as a drawing pass holds it
    ULONG fresh = 0;
    EXPECT_FALSE(view.ReadIndices(&fresh, read));
    EXPECT_EQ(fresh, 0u);
  }
#endif
  view.Erase();
  ASSERT_TRUE(view.ReadIndices(&generation, read));
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(seen, (std::vector<BYTE>{w, w}));
  ASSERT_TRUE(view.Resize(1, 1));
  ASSERT_TRUE(view.ReadIndices(&generation, read));
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(seen, (std::vector<BYTE>{w}));

  EXPECT_EQ(view.Lookup()[0], platform::graphics::kWindowColorRgb) << "nothing realized yet";
  ULONG table[2] = {0x123456, 0x654321};
  HPAL palette = GpiCreatePalette(0, 0, LCOLF_CONSECRGB, 2, table);
  view.Realize(palette);
  EXPECT_EQ(view.Lookup()[1], 0x654321u);
  EXPECT_EQ(view.Lookup()[2], platform::graphics::kWindowColorRgb) << "beyond the palette";
  GpiDestroyPS(ps);
  platform::graphics::DestroyDeviceContext(device);
  GpiDeletePalette(palette);
}

}  // namespace
