// The Win32 frame's sizes at a monitor's DPI: the program's 640 x 480 client in device pels, as a
// HiDPI Linux window has it at the same scale.
#include "driver/win32/dpi.h"

#include <gtest/gtest.h>

namespace {

using platform::driver::win32::ScaledForDpi;

TEST(Dpi, TheClientScalesWithTheMonitorsDpiToTheNearestPel) {
  struct Case {
    int pels;
    unsigned dpi;
    int expected;
  };
  const Case cases[] = {
      {640, 96, 640},   {480, 96, 480},                  // 100 %
      {640, 120, 800},  {480, 120, 600},                 // 125 %
      {640, 144, 960},  {480, 144, 720},                 // 150 %
      {640, 168, 1120}, {480, 168, 840},                 // 175 %
      {640, 192, 1280}, {480, 192, 960},                 // 200 %
      {1, 120, 1},      {2, 120, 3},                     // 1.25 and 2.5: to the nearest, a half up
      {3, 144, 5},      {0, 144, 0},     {640, 0, 640},  // no DPI known: the base
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledForDpi(c.pels, c.dpi), c.expected) << c.pels << " pels at " << c.dpi << " dpi";
  }
}

}  // namespace
