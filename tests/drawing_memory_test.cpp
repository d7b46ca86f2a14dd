// Drawing when memory runs out: a pass whose buffer or rasterizer cannot have the memory it asks
// for still leaves every pel as drawing with memory would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "alloc_fault.h"
#include "graphics/palette.h"
#include "harness/memory_device.h"
#include "no_driver.h"
#include "platform/graphics.h"
#include "platform/kernel.h"
#include "presenter/pel_expansion.h"
#include "ring.h"
#include "window/client_pels.h"

namespace {

using testing_support::FailAllocation;
using testing_support::StopFailing;

constexpr LONG kWidth = 300;
constexpr LONG kHeight = 200;

// Boxes and lines that overlap as the figure's do, enough of them for the buffer to grow a few
// times; true when every call succeeded.
bool Draw(HPS ps) {
  bool ok = true;
  for (LONG i = 0; i < 400; ++i) {
    POINTL from{(i * 37) % kWidth - 20, (i * 53) % kHeight - 10};
    POINTL to{from.x + 5 + i % 60, from.y + 3 + i % 45};
    ok &= GpiSetColor(ps, i % testing_support::RingSize()) == TRUE;
    ok &= GpiMove(ps, &from) == TRUE;
    if (i % 3 == 0) {
      POINTL end{to.x, from.y};
      ok &= GpiLine(ps, &end) == GPI_OK;
      POINTL slant{from.x + 40, from.y + 25};
      ok &= GpiLine(ps, &slant) == GPI_OK;
    } else {
      ok &= GpiBox(ps, DRO_FILL, &to, 0, 0) == GPI_OK;
    }
  }
  return ok;
}

struct Pass {
  std::vector<BYTE> pels;
  bool ok = false;
  bool failed = false;  // an allocation was made to fail
};

// One drawing pass on a fresh device; with failing set, the given allocation of the pass fails.
Pass DrawOnce(std::size_t failing, bool onward) {
  Pass run;
  HDC device = platform::harness::CreateMemoryDevice(kWidth, kHeight);
  SIZEL page{0, 0};
  HPS ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  if (failing != 0) FailAllocation(failing, onward);
  run.ok = Draw(ps);
  // The pass's end, where buffered drawing reaches the pels (the kernel's sync point).
  DosSleep(0);
  run.failed = StopFailing();
  run.pels = platform::harness::ReadIndices(device);
  GpiDestroyPS(ps);
  platform::harness::DestroyMemoryDevice(device);
  return run;
}

TEST(DrawingWithoutMemory, AnyOneAllocationFailingLeavesThePelsAsWithMemory) {
  const Pass reference = DrawOnce(0, false);
  ASSERT_TRUE(reference.ok);
  std::size_t failures = 0;
  for (std::size_t k = 1; k < 10000; ++k) {
    const Pass run = DrawOnce(k, false);
    if (!run.failed) break;  // the pass made fewer allocations than k
    ++failures;
    EXPECT_TRUE(run.ok) << "allocation " << k;
    EXPECT_EQ(run.pels, reference.pels) << "allocation " << k;
  }
  EXPECT_GT(failures, 0u) << "the pass allocated nothing that could fail";
}

// A pass whose memory runs out for good, from any allocation on, is painted in pieces, or box by
// box, and still gives every pel.
TEST(DrawingWithoutMemory, MemoryGoneForGoodFromAnyAllocationOnStillGivesEveryPel) {
  const Pass reference = DrawOnce(0, false);
  std::size_t failures = 0;
  for (std::size_t k = 1; k < 10000; ++k) {
    const Pass run = DrawOnce(k, true);
    if (!run.failed) break;
    ++failures;
    EXPECT_TRUE(run.ok) << "allocations from " << k << " on";
    EXPECT_EQ(run.pels, reference.pels) << "allocations from " << k << " on";
  }
  EXPECT_GT(failures, 0u);
}

using testing_support::NoDriver;

// A picture at a size whose memory ran out must not fail for want of more: handing the pels over
// and expanding them allocates nothing.
TEST(PelsHandOff, APictureAllocatesNothing) {
  NoDriver driver;
  platform::window::ClientPels view(driver);
  platform::presenter::PelExpansion expansion;
  ASSERT_TRUE(view.Resize(16, 8));
  std::vector<ULONG> out(16 * 8);
  testing_support::FailAllocation(1, /*onward=*/true);
  const bool expanded = expansion.Expand(view, out.data(), 16 * sizeof(ULONG), 16, 8, 0xFF000000);
  int lent = 0;
  const bool read = view.Lend([&](const platform::driver::Pels& pels) { lent += pels.width; });
  const bool allocated = testing_support::StopFailing();
  EXPECT_TRUE(expanded);
  EXPECT_TRUE(read);
  EXPECT_EQ(lent, 16);
  EXPECT_FALSE(allocated) << "an allocation was asked for";
  EXPECT_EQ(out[0], platform::graphics::kWindowColorRgb | 0xFF000000);
}

}  // namespace
