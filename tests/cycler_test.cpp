/*
 * Checks that a palette tick rotates the colour table by five entries, passes the new colours to
 * the device showing the palette, and waits for the drawing mutex. CyclePaletteStep takes no
 * arguments: SetUp gives it the mutex, table, count and palette through globals, and the tests
 * compare the result with the copy kept in built. The listener counts the animations the device
 * reports, which shows whether a tick or a refused call got that far.
 */
#include "palette/cycler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/shared.h"
#include "harness/memory_device.h"
#include "kernel/mutex_sem.h"
#include "palette/color_ring.h"
#include "platform/graphics.h"
#include "platform/kernel.h"

namespace {

class CountingListener : public platform::graphics::DeviceListener {
 public:
  void Drawn() override {}
  void PaletteAnimated(HPAL palette) override {
    last = palette;
    ++animations;
  }
  // Atomic because a tick may run on another thread while the test reads the count, as in the lock
  // test.
  std::atomic<HPAL> last{NULLHANDLE};
  std::atomic<int> animations{0};
};

// The cycler's world as the window procedure leaves it: ring built, palette created and shown.
class Cycler : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is a global that a tick leaves rotated, so each test starts it afresh; zeroing
    // also gives the entries past the ring a known value.
    std::fill(std::begin(colorTable), std::end(colorTable), 0);
    colorCount = BuildColorRing(colorTable);
    std::copy(std::begin(colorTable), std::end(colorTable), built);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &drawMutex, DC_SEM_SHARED, FALSE), NO_ERROR);
    ringPalette = GpiCreatePalette(anchorBlock, 0, LCOLF_CONSECRGB, colorCount, colorTable);
    ASSERT_NE(ringPalette, NULLHANDLE);
    device = platform::harness::CreateMemoryDevice(4, 1, &listener);
    SIZEL page{0, 0};
    ps = GpiCreatePS(anchorBlock, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(GpiSelectPalette(ps, ringPalette), PAL_ERROR);
  }
  void TearDown() override {
    // Undoes SetUp from its end: the palette leaves ps before it is deleted, and ps goes before
    // the device it is associated with.
    GpiSelectPalette(ps, NULLHANDLE);
    GpiDestroyPS(ps);
    GpiDeletePalette(ringPalette);
    platform::harness::DestroyMemoryDevice(device);
    EXPECT_EQ(platform::kernel::CloseMutexSem(drawMutex), NO_ERROR);
    drawMutex = NULLHANDLE;
  }

  ULONG built[255];
  CountingListener listener;
  HDC device = NULLHANDLE;
  HPS ps = NULLHANDLE;
};

TEST_F(Cycler, OneTickMovesEveryColourFiveIndicesDownAndAnimatesThePalette) {
  CyclePaletteStep();
  EXPECT_EQ(colorTable[0], 0x01969600u | 180);  // (150, 150, 180), formerly entry 5
  for (int k = 0; k < 147; ++k) EXPECT_EQ(colorTable[k], built[(k + 5) % 147]) << k;
  // The wrapped tail again, without the modulo: entry 142 takes built[0] and entry 146 takes
  // built[4].
  for (int k = 142; k < 147; ++k) EXPECT_EQ(colorTable[k], built[k - 142]) << k;
  EXPECT_TRUE(std::all_of(colorTable + 147, colorTable + 255, [](ULONG e) { return e == 0; }));
  EXPECT_EQ(listener.animations.load(), 1);
  EXPECT_EQ(listener.last.load(), ringPalette);
}

// After n ticks entry k holds built[(k + 5n) % 147]. As 5 and 147 = 3 * 7 * 7 share no factor, 5n
// is a multiple of 147 first at n = 147, after five full turns.
TEST_F(Cycler, TheRingReturnsAfterExactly147TicksAndNeverSooner) {
  for (int tick = 1; tick <= 147; ++tick) {
    CyclePaletteStep();
    bool home = std::equal(colorTable, colorTable + 147, built);
    EXPECT_EQ(home, tick == 147) << "after " << tick << " ticks";
  }
  EXPECT_EQ(listener.animations.load(), 147);
}

TEST_F(Cycler, AnimationReachesWhoeverShowsThePaletteAndChangesItsColours) {
  POINTL origin{0, 0}, end{3, 0};
  GpiMove(ps, &origin);
  GpiSetColor(ps, 0);
  // The current position and the given corner are the same point, so each box fills one pel; pel 2
  // is left undrawn.
  GpiBox(ps, DRO_FILL, &origin, 0, 0);
  GpiSetColor(ps, 5);
  POINTL second{1, 0};
  GpiMove(ps, &second);
  GpiBox(ps, DRO_FILL, &second, 0, 0);
  GpiSetColor(ps, 200);  // beyond the palette
  GpiMove(ps, &end);
  GpiBox(ps, DRO_FILL, &end, 0, 0);
  auto before = platform::harness::ReadRgb(device);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[0], built[0] & 0xFFFFFF);
  EXPECT_EQ(before[1], built[5] & 0xFFFFFF);
  CyclePaletteStep();
  auto after = platform::harness::ReadRgb(device);
  EXPECT_EQ(after[0], before[1]) << "index 0 shows what index 5 showed";
  EXPECT_EQ(after[1], built[10] & 0xFFFFFF);
  EXPECT_EQ(after[3], before[3]) << "an index the palette lacks keeps the window colour";
  EXPECT_EQ(platform::harness::ReadIndices(device)[0], 0) << "no index changes";
}

TEST_F(Cycler, ATickWaitsWhileAnotherThreadHoldsTheLock) {
  std::atomic<bool> locked{false}, release{false};
  std::thread pass([&] {
    DosRequestMutexSem(drawMutex, SEM_INDEFINITE_WAIT);
    locked = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DosReleaseMutexSem(drawMutex);
  });
  while (!locked) std::this_thread::yield();
  std::atomic<bool> ticked{false};
  std::thread tick([&] {
    CyclePaletteStep();
    ticked = true;
  });
  // Time for the tick to reach the mutex; while pass holds it, no wait, however long, may let the
  // animation through.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ticked.load());
  EXPECT_EQ(listener.animations.load(), 0);
  release = true;
  tick.join();
  pass.join();
  EXPECT_TRUE(ticked.load());
  EXPECT_EQ(colorTable[0], built[5]);
}

TEST_F(Cycler, AnimatingADeletedPaletteIsRefusedAndTouchesNothing) {
  HPAL stale = GpiCreatePalette(anchorBlock, 0, LCOLF_CONSECRGB, colorCount, colorTable);
  ASSERT_TRUE(GpiDeletePalette(stale));
  EXPECT_FALSE(GpiAnimatePalette(stale, LCOLF_CONSECRGB, 0, colorCount, colorTable));
  EXPECT_FALSE(GpiDeletePalette(stale));
  EXPECT_EQ(GpiSelectPalette(ps, stale), PAL_ERROR);
  EXPECT_FALSE(GpiAnimatePalette(0x12345678, LCOLF_CONSECRGB, 0, colorCount, colorTable));
  EXPECT_EQ(listener.animations.load(), 0);
  // The refused selection leaves the palette from SetUp on the device.
  EXPECT_EQ(platform::graphics::DevicePalette(device), ringPalette);
}

}  // namespace
