// The scale arithmetic on Wayland: device pels in 120ths, the whole-pel position, which of the
// compositor's words gives the scale, and how a buffer is shown.
#include <gtest/gtest.h>
#include <wayland-client-protocol.h>

#include <cstddef>
#include <vector>

#include "presenter/wayland_surface/scale.h"

namespace {

namespace ws = platform::presenter::wayland_scale;

// One expected conversion. A scale120 of 180 stands for 1.5, because scales are counted in 120ths,
// which keeps 1.05 (126) and 1.25 (150) exact in integers.
struct Pels {
  int logical, scale120, device;
};

// The expected value is logical * scale120 / 120 rounded to the nearest pel. A tie moves away from
// zero on both sides: 479 at 180 is 718.5 and gives 719, while -3 at 180 is -4.5 and gives -5,
// where rounding ties upward would give -4.
TEST(WaylandScale, DevicePelsRoundHalfAwayFromZero) {
  const Pels table[] = {
      {640, 180, 960},  {480, 180, 720},  {479, 180, 719},  // 718.5
      {1, 180, 2},      {701, 180, 1052},                   // 1051.5
      {640, 150, 800},  {3, 150, 4},      {2, 150, 3},      // 3.75, 2.5
      {700, 150, 875},  {641, 150, 801},                    // 801.25
      {640, 240, 1280}, {5, 120, 5},      {0, 180, 0},
      {1, 126, 1},      {10, 126, 11},    {-3, 180, -5},  // 1.05; -4.5
  };
  for (const Pels& row : table) {
    EXPECT_EQ(ws::DevicePels(row.logical, row.scale120), row.device)
        << row.logical << " at " << row.scale120 << "/120";
  }
}

// Checks the step between logical positions that land on a whole device pel, then the rounding up
// and down to such a position, first with fixed rows and then over a range.
TEST(WaylandScale, CornerOnAWholeDevicePel) {
  struct Step {
    int scale120, step;
  };
  // The step is the denominator of scale120 / 120 in lowest terms. 150/120 is 5/4, so every 4th
  // position is whole; 126/120 is 21/20, so every 20th. Whole scales need no rounding and give 1,
  // and so does a scale of 0.
  const Step steps[] = {{120, 1}, {240, 1}, {360, 1},  {180, 2}, {150, 4},
                        {210, 4}, {144, 5}, {126, 20}, {0, 1}};
  for (const Step& row : steps) {
    EXPECT_EQ(ws::WholePelStep(row.scale120), row.step) << row.scale120 << "/120";
  }
  struct Corner {
    int logical, scale120, placed;
  };
  // Rounded up to a multiple of the step: 70 at 150 has step 4 and goes to 72. Up means towards
  // positive infinity for negative positions too, so -23 at 180 becomes -22.
  const Corner corners[] = {{47, 180, 48}, {48, 180, 48}, {70, 150, 72},
                            {72, 150, 72}, {0, 150, 0},   {-23, 180, -22},
                            {5, 120, 5},   {5, 240, 5},   {1, 126, 20}};
  for (const Corner& row : corners) {
    const int placed = ws::OnWholePel(row.logical, row.scale120);
    EXPECT_EQ(placed, row.placed) << row.logical << " at " << row.scale120 << "/120";
  }
  // The same positions rounded down: 703 at 150 goes to 700 and 39 at 126 to 20. -23 at 180
  // becomes -24, which division truncating towards zero would get wrong.
  const Corner ends[] = {{479, 180, 478}, {480, 180, 480}, {-23, 180, -24},
                         {703, 150, 700}, {5, 240, 5},     {39, 126, 20}};
  for (const Corner& row : ends) {
    EXPECT_EQ(ws::OnWholePelBelow(row.logical, row.scale120), row.placed)
        << row.logical << " at " << row.scale120 << "/120";
  }
  // Every position at every scale: the first one at or after it whose device pel is whole, and
  // the last one at or before it.
  for (const int scale120 : {120, 126, 144, 150, 180, 210, 240, 300}) {
    // The range starts below zero because integer division and remainder in C++ truncate towards
    // zero, so negative positions are where a rounding error would show.
    for (int logical = -30; logical < 90; ++logical) {
      const int placed = ws::OnWholePel(logical, scale120);
      EXPECT_EQ(placed * scale120 % ws::kDenominator, 0) << logical << " at " << scale120;
      EXPECT_GE(placed, logical);
      // Together with the two checks above this pins the result: whole positions lie one step
      // apart, so only one of them can be at or after logical and less than a step away.
      EXPECT_LT(placed - logical, ws::WholePelStep(scale120));
      const int below = ws::OnWholePelBelow(logical, scale120);
      EXPECT_EQ(below * scale120 % ws::kDenominator, 0) << logical << " at " << scale120;
      EXPECT_LE(below, logical);
      EXPECT_LT(logical - below, ws::WholePelStep(scale120));
    }
  }
}

// Builds an output's facts from plain numbers. A size of 0 means the compositor has not told it,
// and integer is the output's whole-number scale.
ws::OutputFacts Output(int modeWidth, int modeHeight, int logicalWidth, int logicalHeight,
                       int integer, bool turned = false) {
  ws::OutputFacts facts;
  facts.modeWidth = modeWidth;
  facts.modeHeight = modeHeight;
  facts.logicalWidth = logicalWidth;
  facts.logicalHeight = logicalHeight;
  facts.integer = integer;
  facts.turned = turned;
  return facts;
}

TEST(WaylandScale, ChoosesTheBestWordTheCompositorGave) {
  // 1050 / 700 is 1.5, or 180, although the whole scale says 2. The two differ on purpose, so a
  // test row shows which of them was used.
  const ws::OutputFacts at150 = Output(1050, 900, 700, 600, 2);
  const ws::OutputFacts at125 = Output(875, 750, 700, 600, 2);
  const ws::OutputFacts at2 = Output(1400, 1200, 700, 600, 2);
  const ws::OutputFacts noXdg = Output(1400, 1200, 0, 0, 2);
  // The mode is given unturned, so its width belongs to the logical height: 1050 / 700 and 900 /
  // 600 are both 1.5. Without the swap 1050 / 600 would give 1.75.
  const ws::OutputFacts turned = Output(1050, 900, 600, 700, 2, true);
  const ws::OutputFacts odd = Output(1366, 768, 911, 512, 2);  // 1.5 as the compositor rounded it
  const ws::OutputFacts plain = Output(1920, 1080, 1920, 1080, 1);
  struct Case {
    const char* what;
    // 0 when the compositor has sent no preferred scale; any other value wins over what the
    // outputs say.
    int preferred120;
    // The outputs the surface is on, and all that are known. In the row with three outputs at2
    // would give 240, but it is not entered, so the answer stays at 180.
    std::vector<ws::OutputFacts> entered, all;
    ws::Chosen chosen;
    // The choice made before this one, empty unless a row sets it. It holds when no output is
    // entered and the known ones disagree, and gives way once one is entered.
    ws::Chosen previous = {};
  };
  const Case cases[] = {
      {"the preferred scale over the output's", 180, {at2}, {at2}, {180, ws::Source::kFractional}},
      {"a whole preferred scale", 240, {at150}, {at150}, {240, ws::Source::kFractional}},
      {"mode over logical size", 0, {at150}, {at150}, {180, ws::Source::kOutputSize}},
      {"1.25", 0, {at125}, {at125}, {150, ws::Source::kOutputSize}},
      {"a whole ratio is the integer scale", 0, {at2}, {at2}, {240, ws::Source::kInteger}},
      {"no xdg-output", 0, {noXdg}, {noXdg}, {240, ws::Source::kInteger}},
      {"a turned output", 0, {turned}, {turned}, {180, ws::Source::kOutputSize}},
      {"an odd logical size", 0, {odd}, {odd}, {180, ws::Source::kOutputSize}},
      {"at scale 1", 0, {plain}, {plain}, {120, ws::Source::kInteger}},
      {"the largest of the outputs entered",
       0,
       {at125, at150},
       {at125, at150, at2},
       {180, ws::Source::kOutputSize}},
      {"before any is entered, the scale all share",
       0,
       {},
       {at150, at150},
       {180, ws::Source::kOutputSize}},
      {"before any is entered, none when they differ", 0, {}, {at150, at2}, {}},
      {"nothing known", 0, {}, {}, {}},
      {"left the one output before entering the next: the last choice",
       0,
       {},
       {plain, at150},
       {120, ws::Source::kInteger},
       {120, ws::Source::kInteger}},
      {"the output entered over the last choice",
       0,
       {at150},
       {plain, at150},
       {180, ws::Source::kOutputSize},
       {120, ws::Source::kInteger}},
  };
  for (const Case& c : cases) {
    const ws::Chosen chosen = ws::Choose(c.preferred120, c.entered, c.all, c.previous);
    EXPECT_EQ(chosen.scale120, c.chosen.scale120) << c.what;
    // The source is compared as well because the number alone can't tell: 240 comes from the
    // preferred scale in one row and from the integer scale in others.
    EXPECT_EQ(chosen.source, c.chosen.source) << c.what << ": " << ws::SourceName(chosen.source)
                                              << ", not " << ws::SourceName(c.chosen.source);
  }
}

// Feeds modes one by one as the compositor sends them. Only a mode flagged current may set the
// size, a later current one replaces an earlier one, and the moment the logical size arrives must
// not matter.
TEST(WaylandScale, TheOutputsSizeIsItsCurrentModeWhereverItIsListed) {
  constexpr uint32_t kCurrent = WL_OUTPUT_MODE_CURRENT;
  constexpr uint32_t kPreferred = WL_OUTPUT_MODE_PREFERRED;
  struct Mode {
    // A bit mask: a mode can be current and preferred at once, so the current bit has to be tested
    // by itself.
    uint32_t flags;
    int width, height;
  };
  struct Case {
    const char* what;
    std::vector<Mode> modes;  // in the order sent; the logical size is 1280x720, scale 2
    int width, height;
    // From the current mode over the logical width: 1920 / 1280 gives 180 and 1600 / 1280 gives
    // 150. With no current mode the integer scale 2 gives 240.
    ws::Chosen chosen;
  };
  const Case cases[] = {
      {"current first",
       {{kCurrent | kPreferred, 1920, 1080}, {0, 1280, 720}, {0, 3840, 2160}},
       1920,
       1080,
       {180, ws::Source::kOutputSize}},
      {"current in the middle",
       {{0, 3840, 2160}, {kCurrent, 1920, 1080}, {0, 1280, 720}},
       1920,
       1080,
       {180, ws::Source::kOutputSize}},
      {"current last",
       {{0, 3840, 2160}, {0, 1280, 720}, {kCurrent, 1920, 1080}},
       1920,
       1080,
       {180, ws::Source::kOutputSize}},
      {"preferred but not current, before it",
       {{kPreferred, 2560, 1440}, {kCurrent, 1600, 900}},
       1600,
       900,
       {150, ws::Source::kOutputSize}},
      {"preferred but not current, after it",
       {{kCurrent, 1600, 900}, {kPreferred, 2560, 1440}},
       1600,
       900,
       {150, ws::Source::kOutputSize}},
      {"switched: the later current mode",
       {{kCurrent, 1920, 1080}, {0, 1600, 900}, {kCurrent, 1600, 900}},
       1600,
       900,
       {150, ws::Source::kOutputSize}},
      {"none current: the integer scale",
       {{kPreferred, 1920, 1080}, {0, 1600, 900}},
       0,
       0,
       {240, ws::Source::kInteger}},
  };
  for (const Case& c : cases) {
    // The logical size before every mode, between any two, after them all.
    for (std::size_t logicalAt = 0; logicalAt <= c.modes.size(); ++logicalAt) {
      // Fresh facts for each arrival order, with no sizes yet, so that a case without a current
      // mode must end at 0x0.
      ws::OutputFacts facts = Output(0, 0, 0, 0, 2);
      // One pass more than there are modes, so that the logical size can also come after the last;
      // that pass has no mode to hear.
      for (std::size_t i = 0; i <= c.modes.size(); ++i) {
        if (i == logicalAt) {
          facts.logicalWidth = 1280;
          facts.logicalHeight = 720;
        }
        if (i < c.modes.size()) {
          ws::HearMode(facts, c.modes[i].flags, c.modes[i].width, c.modes[i].height);
        }
      }
      EXPECT_EQ(facts.modeWidth, c.width) << c.what << ", logical size " << logicalAt;
      EXPECT_EQ(facts.modeHeight, c.height) << c.what << ", logical size " << logicalAt;
      const ws::Chosen chosen = ws::OutputScale(facts);
      EXPECT_EQ(chosen.scale120, c.chosen.scale120) << c.what << ", logical size " << logicalAt;
      EXPECT_EQ(chosen.source, c.chosen.source) << c.what << ", logical size " << logicalAt;
    }
  }
}

// A buffer is stretched to a destination only when a viewport exists and the buffer has the fitted
// size. Otherwise it gets the largest whole scale, up to the fitted one, that divides both sides.
TEST(WaylandScale, ABufferGoesAtAScaleThatDividesItNeverStretched) {
  struct Case {
    const char* what;
    int bufferWidth, bufferHeight;
    ws::Fitted fitted;
    bool viewported;
    ws::Shown shown;
  };
  // In order: the fitted buffer size, the logical size it is shown at, and the whole scale used
  // without a destination.
  const ws::Fitted at150 = {960, 720, 640, 480, 2};  // sway at 1.5 says 2 as the whole scale
  const ws::Fitted at2 = {1280, 960, 640, 480, 2};
  // A destination of -1 means none is set. An old 640x480 buffer at whole scale 2 then covers
  // 320x240. For 4x6 with scales up to 4, 4 fails on the height and 3 on the width, so 2 is left
  // and the surface is 2x3.
  const Case cases[] = {
      {"through the viewport at 1.5", 960, 720, at150, true, {1, 640, 480, 640, 480}},
      {"through the viewport at 2", 1280, 960, at2, true, {1, 640, 480, 640, 480}},
      {"no viewport: the buffer scale", 1280, 960, at2, false, {2, -1, -1, 640, 480}},
      {"EGL's first buffer, no viewport", 1, 1, at2, false, {1, -1, -1, 1, 1}},
      {"EGL's first buffer, not stretched", 1, 1, at150, true, {1, -1, -1, 1, 1}},
      {"an old picture stays its size", 640, 480, at150, true, {2, -1, -1, 320, 240}},
      {"an odd side", 1281, 960, at2, false, {1, -1, -1, 1281, 960}},
      {"the largest scale that divides", 4, 6, {8, 8, 2, 2, 4}, false, {2, -1, -1, 2, 3}},
      {"at scale 1", 640, 480, {640, 480, 640, 480, 1}, false, {1, -1, -1, 640, 480}},
  };
  for (const Case& c : cases) {
    const ws::Shown shown = ws::Show(c.bufferWidth, c.bufferHeight, c.fitted, c.viewported);
    EXPECT_EQ(shown.bufferScale, c.shown.bufferScale) << c.what;
    EXPECT_EQ(shown.destinationWidth, c.shown.destinationWidth) << c.what;
    EXPECT_EQ(shown.destinationHeight, c.shown.destinationHeight) << c.what;
    EXPECT_EQ(shown.surfaceWidth, c.shown.surfaceWidth) << c.what;
    EXPECT_EQ(shown.surfaceHeight, c.shown.surfaceHeight) << c.what;
  }
  // Whatever the buffer: a scale that divides it, and the surface its size over that scale;
  // stretched to the destination only when it is the fitted size.
  for (const bool viewported : {false, true}) {
    for (int scale = 1; scale <= 4; ++scale) {
      for (int width = 1; width <= 13; ++width) {
        // Width and height vary separately, so that sizes come up where a scale divides one side
        // and not the other.
        for (int height = 1; height <= 13; ++height) {
          const ws::Shown shown =
              ws::Show(width, height, {8 * scale, 8 * scale, 8, 8, scale}, viewported);
          // Must stop the test, not just note a failure, since the next lines take a remainder by
          // this value and 0 would crash them.
          ASSERT_GE(shown.bufferScale, 1);
          EXPECT_EQ(width % shown.bufferScale, 0) << width << "x" << height << " at " << scale;
          EXPECT_EQ(height % shown.bufferScale, 0) << width << "x" << height << " at " << scale;
          // Without a destination the surface follows from the buffer scale alone: 12x8 at scale 4
          // gives 3x2, and multiplying back must give the exact buffer size.
          if (shown.destinationWidth == -1) {
            EXPECT_EQ(shown.surfaceWidth * shown.bufferScale, width);
            EXPECT_EQ(shown.surfaceHeight * shown.bufferScale, height);
          } else {
            EXPECT_TRUE(viewported && width == 8 * scale && height == 8 * scale);
            // With a destination the surface takes the logical size, 8 here, and not the buffer
            // size over the scale.
            EXPECT_EQ(shown.surfaceWidth, 8);
          }
        }
      }
    }
  }
}

}  // namespace
