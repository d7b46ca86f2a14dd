// The figure routines and the drawing pass, checked by the calls they make on the presentation
// space rather than by the pels those calls produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/shared.h"
#include "figure/drawing_pass.h"
#include "figure/ribbons.h"
#include "figure/squares.h"
#include "harness/call_recorder.h"
#include "harness/memory_device.h"
#include "kernel/mutex_sem.h"
#include "palette/color_ring.h"
#include "platform/graphics.h"
#include "platform/kernel.h"
#include "ring.h"

namespace {

using platform::harness::CallLog;
using platform::harness::GpiOp;
using platform::harness::RecordedCall;
using Calls = std::vector<RecordedCall>;

RecordedCall SetColor(LONG index) {
  return {GpiOp::SetColor, index, 0};
}
RecordedCall Move(LONG x, LONG y) {
  return {GpiOp::Move, x, y};
}
RecordedCall Line(LONG x, LONG y) {
  return {GpiOp::Line, x, y};
}
RecordedCall Box(LONG x, LONG y) {
  return {GpiOp::Box, x, y};
}

using testing_support::RingSize;

// Ring colours one place further on: forward sets climb, reversed sets fall, both wrap.
LONG Up(LONG colour) {
  return colour == RingSize() - 1 ? 0 : colour + 1;
}
LONG Down(LONG colour) {
  return colour == 0 ? RingSize() - 1 : colour - 1;
}

// Reports the first call that differs, not thousands of them.
void ExpectSameCalls(const Calls& actual, const Calls& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  auto [got, want] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (got != actual.end() && want != expected.end()) {
    ADD_FAILURE() << "call " << (got - actual.begin()) << " is " << *got << ", expected " << *want;
  }
}

// A presentation space whose calls are recorded; the device is one pel, as clipping does not
// change what is called.
class Recorded : public ::testing::Test {
 protected:
  void SetUp() override {
    colorCount = BuildColorRing(colorTable);
    device = platform::harness::CreateMemoryDevice(1, 1);
    SIZEL page{0, 0};
    ps = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(ps, NULLHANDLE);
    ASSERT_TRUE(platform::harness::RecordCalls(ps, &log));
  }
  void TearDown() override {
    GpiDestroyPS(ps);
    platform::harness::DestroyMemoryDevice(device);
  }

  CallLog log;
  HDC device = NULLHANDLE;
  HPS ps = NULLHANDLE;
};

TEST_F(Recorded, TheRecorderSeesEveryCallOnItsSpaceAndStopsWhenDetached) {
  POINTL a{1, 2}, b{-3, 4};
  GpiSetColor(ps, 7);
  GpiMove(ps, &a);
  GpiLine(ps, &b);
  GpiBox(ps, DRO_FILL, &a, 0, 0);
  GpiSelectPalette(ps, NULLHANDLE);
  ASSERT_TRUE(platform::harness::RecordCalls(ps, nullptr));
  GpiSetColor(ps, 8);
  ExpectSameCalls(log.Calls(),
                  {SetColor(7), Move(1, 2), Line(-3, 4), Box(1, 2), {GpiOp::SelectPalette, 0, 0}});
  EXPECT_FALSE(platform::harness::RecordCalls(0x4242, &log));
}

using SquaresRoutine = void (*)(HPS, LONG, LONG, LONG);

struct SquaresCase {
  const char* name;
  SquaresRoutine draw;
  LONG x, y, n;
  std::vector<std::pair<LONG, LONG>> colourOfSquare;  // pinned (square, colour) pairs
};

TEST_F(Recorded, SquareSetsDrawEachOutlineFromItsBottomLeftCornerInTheNextRingColour) {
  const LONG ring = RingSize();
  const SquaresCase cases[] = {
      {"forward, none", DrawSquaresForward, 5, 5, 0, {}},
      {"reverse, none", DrawSquaresReverse, 5, 5, 0, {}},
      {"forward, negative", DrawSquaresForward, 5, 5, -3, {}},
      {"reverse, negative", DrawSquaresReverse, 5, 5, -3, {}},
      {"forward, one dot", DrawSquaresForward, 7, -2, 1, {{0, 0}}},
      {"reverse, one dot", DrawSquaresReverse, 7, -2, 1, {{0, 0}}},
      {"forward, past the ring",
       DrawSquaresForward,
       150,
       100,
       ring + 1,
       {{1, 1}, {ring - 1, ring - 1}, {ring, 0}}},
      {"reverse, past the ring",
       DrawSquaresReverse,
       150,
       100,
       ring + 1,
       {{1, ring - 1}, {ring - 1, 1}, {ring, 0}}},
      {"reverse, twice round",
       DrawSquaresReverse,
       150,
       100,
       2 * ring + 6,
       {{ring + 2, ring - 2}, {2 * ring, 0}}},
      {"forward, centre off the window", DrawSquaresForward, -50, 1000, 3, {{2, 2}}},
  };
  for (const SquaresCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallLog calls;
    ASSERT_TRUE(platform::harness::RecordCalls(ps, &calls));
    c.draw(ps, c.x, c.y, c.n);
    platform::harness::RecordCalls(ps, nullptr);

    Calls expected;
    LONG colour = 0;
    for (LONG i = 0; i < c.n; ++i) {
      expected.insert(expected.end(),
                      {SetColor(colour), Move(c.x - i, c.y - i), Line(c.x - i, c.y + i),
                       Line(c.x + i, c.y + i), Line(c.x + i, c.y - i), Line(c.x - i, c.y - i)});
      colour = c.draw == DrawSquaresForward ? Up(colour) : Down(colour);
    }
    const Calls actual = calls.Calls();
    ExpectSameCalls(actual, expected);
    for (auto [square, pinned] : c.colourOfSquare) {
      ASSERT_LT(6u * square, actual.size());
      EXPECT_EQ(actual[6 * square], SetColor(pinned)) << "square " << square;
    }
  }
}

enum Wave { RIBBON, BAND };

// One loop step of a wave: a ribbon step sets one colour and draws two boxes, a band step sets a
// colour before each of its two boxes.
std::vector<Calls> SplitSteps(Wave wave, const Calls& calls) {
  const std::size_t length = wave == RIBBON ? 5 : 6;
  std::vector<Calls> steps;
  for (std::size_t k = 0; k < calls.size(); k += length) {
    steps.emplace_back(calls.begin() + k, calls.begin() + std::min(k + length, calls.size()));
  }
  return steps;
}

std::vector<GpiOp> StepShape(Wave wave) {
  using enum GpiOp;
  if (wave == RIBBON) return {SetColor, Move, Box, Move, Box};
  return {SetColor, Move, Box, SetColor, Move, Box};
}

// The coordinate the step index i appears in unchanged: the ribbon's row, the band's column.
LONG StepIndex(Wave wave, const Calls& step) {
  return wave == RIBBON ? step[1].y : step[1].x;
}

Calls DrawWave(HPS ps, Wave wave, LONG W, LONG H) {
  CallLog calls;
  platform::harness::RecordCalls(ps, &calls);
  (wave == RIBBON ? DrawRibbon : DrawBand)(ps, W, H);
  platform::harness::RecordCalls(ps, nullptr);
  return calls.Calls();
}

struct WaveLoopCase {
  Wave wave;
  LONG W, H;
  LONG first;  // the step index i runs from first, one a step
  std::size_t steps;
};

TEST_F(Recorded, WaveLoopsRunOverTheirWholeRangeOneShapedStepPerIndex) {
  const WaveLoopCase cases[] = {
      {RIBBON, 300, 200, -20, 220},  // i = -20 to 199
      {BAND, 300, 200, -30, 330},    // i = -30 to 299
      {RIBBON, 300, 0, 0, 0},       {BAND, 0, 200, 0, 0},         {RIBBON, 0, 200, -20, 220},
      {BAND, 300, 0, -30, 330},     {RIBBON, 100, 400, -40, 440}, {BAND, 100, 400, -10, 110},
      {RIBBON, 1, 1, 0, 1},         {BAND, 1, 1, 0, 1},
  };
  for (const WaveLoopCase& c : cases) {
    SCOPED_TRACE((c.wave == RIBBON ? "ribbon " : "band ") + std::to_string(c.W) + "x" +
                 std::to_string(c.H));
    const Calls calls = DrawWave(ps, c.wave, c.W, c.H);
    auto count = [&](GpiOp op) {
      return static_cast<std::size_t>(
          std::count_if(calls.begin(), calls.end(), [&](auto& call) { return call.op == op; }));
    };
    EXPECT_EQ(count(GpiOp::SetColor), c.steps * (c.wave == RIBBON ? 1 : 2));
    EXPECT_EQ(count(GpiOp::Box), 2 * c.steps);
    EXPECT_EQ(count(GpiOp::Move), 2 * c.steps);
    const std::vector<Calls> steps = SplitSteps(c.wave, calls);
    ASSERT_EQ(steps.size(), c.steps);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      std::vector<GpiOp> shape;
      for (const RecordedCall& call : steps[k]) shape.push_back(call.op);
      ASSERT_EQ(shape, StepShape(c.wave)) << "step " << k;
      EXPECT_EQ(StepIndex(c.wave, steps[k]), c.first + static_cast<LONG>(k)) << "step " << k;
      for (const RecordedCall& call : steps[k]) {
        if (call.op == GpiOp::SetColor) {
          EXPECT_GE(call.x, 0) << "step " << k;
          EXPECT_LT(call.x, RingSize()) << "step " << k;
        }
      }
      // Along the ribbon the colour climbs one place a step, so that it flows with the cycler.
      if (c.wave == RIBBON && k > 0) {
        EXPECT_EQ(steps[k][0].x, Up(steps[k - 1][0].x)) << "step " << k;
      }
    }
  }
}

struct WaveStepCase {
  const char* name;
  Wave wave;
  LONG W, H, i;
  std::vector<LONG> colours;
  Calls calls;  // the whole step, when pinned
};

TEST_F(Recorded, WaveStepsPlaceTheirBoxesAndColoursByTruncatingArithmetic) {
  const WaveStepCase cases[] = {
      {"ribbon at its first step",
       RIBBON,
       300,
       200,
       -20,
       {10},
       {SetColor(10), Move(188, -20), Box(124, -14), Move(91, 214), Box(195, 220)}},
      {"ribbon at the bottom",
       RIBBON,
       300,
       200,
       0,
       {30},
       {SetColor(30), Move(200, 0), Box(160, 6), Move(80, 194), Box(160, 200)}},
      // The angle is just short of a quarter turn: 160 + 59.99999 truncates to 219, 140 - 0.018
      // to 139.
      {"ribbon at a quarter turn",
       RIBBON,
       300,
       200,
       50,
       {80},
       {SetColor(80), Move(140, 50), Box(219, 56), Move(139, 144), Box(100, 150)}},
      {"ribbon at its last step",
       RIBBON,
       300,
       200,
       199,
       {82},
       {SetColor(82), Move(199, 199), Box(158, 205), Move(80, -5), Box(161, 1)}},
      {"band at its first step",
       BAND,
       300,
       200,
       -30,
       {20, 15},
       {SetColor(20), Move(-30, 110), Box(0, 130), SetColor(15), Move(300, 69), Box(330, 89)}},
      {"band, negative thirds and halves truncate toward zero", BAND, 300, 200, -7, {28, 27}, {}},
      {"band at the left edge",
       BAND,
       300,
       200,
       0,
       {30, 30},
       {SetColor(30), Move(0, 156), Box(30, 176), SetColor(30), Move(270, 24), Box(300, 44)}},
      // Half a turn: 90 - 65.99999 truncates to 24, 90 + 65.99999 to 155.
      {"band at half a turn",
       BAND,
       300,
       200,
       75,
       {55, 67},
       {SetColor(55), Move(75, 24), Box(105, 44), SetColor(67), Move(195, 155), Box(225, 175)}},
      {"band at its last step, the twin's colour wrapped",
       BAND,
       300,
       200,
       299,
       {129, 32},
       {SetColor(129), Move(299, 155), Box(329, 175), SetColor(32), Move(-29, 24), Box(1, 44)}},
      {"tall ribbon's first colour wrapped into the ring", RIBBON, 100, 400, -40, {117}, {}},
      {"tall ribbon's last negative colour", RIBBON, 100, 400, -11, {146}, {}},
      {"tall ribbon's first colour from the ring", RIBBON, 100, 400, -10, {0}, {}},
  };
  for (const WaveStepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Calls> steps = SplitSteps(c.wave, DrawWave(ps, c.wave, c.W, c.H));
    auto step = std::find_if(steps.begin(), steps.end(), [&](const Calls& s) {
      return s.size() > 1 && StepIndex(c.wave, s) == c.i;
    });
    ASSERT_NE(step, steps.end());
    std::vector<LONG> colours;
    for (const RecordedCall& call : *step) {
      if (call.op == GpiOp::SetColor) colours.push_back(call.x);
    }
    EXPECT_EQ(colours, c.colours);
    if (!c.calls.empty()) ExpectSameCalls(*step, c.calls);
  }
}

// --- The drawing pass ---------------------------------------------------------------------------

// What a pass drew, read back from its calls: runs of square outlines, then wave steps.
struct Part {
  std::string kind;  // "forward", "reverse", "ribbon" or "band"
  LONG x, y;         // a square set's centre; a wave's first step index in x
  LONG count;
  friend bool operator==(const Part&, const Part&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Part& p) {
    return out << p.kind << " (" << p.x << ", " << p.y << ") x" << p.count;
  }
};

bool Matches(const Calls& calls, std::size_t at, const std::vector<GpiOp>& shape) {
  if (at + shape.size() > calls.size()) return false;
  for (std::size_t k = 0; k < shape.size(); ++k) {
    if (calls[at + k].op != shape[k]) return false;
  }
  return true;
}

// Square i of a set is recognised by its outline; a set is the squares 0, 1, 2, ... about one
// centre whose colours climb (forward) or fall (reverse) one ring place at a time.
std::vector<Part> Parse(const Calls& calls) {
  std::vector<Part> parts;
  LONG previousColour = 0;
  std::size_t at = 0;
  while (at < calls.size()) {
    if (Matches(
            calls, at,
            {GpiOp::SetColor, GpiOp::Move, GpiOp::Line, GpiOp::Line, GpiOp::Line, GpiOp::Line})) {
      const LONG colour = calls[at].x;
      const POINTL corner{calls[at + 1].x, calls[at + 1].y};
      const LONG i = (calls[at + 3].x - corner.x) / 2;
      const LONG x = corner.x + i, y = corner.y + i;
      const Calls outline{Move(x - i, y - i), Line(x - i, y + i), Line(x + i, y + i),
                          Line(x + i, y - i), Line(x - i, y - i)};
      if (!std::equal(outline.begin(), outline.end(), calls.begin() + at + 1)) {
        parts.push_back({"broken outline", corner.x, corner.y, static_cast<LONG>(at)});
        return parts;
      }
      Part* set = parts.empty() ? nullptr : &parts.back();
      const bool continues = set != nullptr && set->x == x && set->y == y && i == set->count;
      if (i == 0 && colour == 0) {
        parts.push_back({"squares", x, y, 1});
      } else if (continues && (set->kind == "squares" || set->kind == "forward") &&
                 colour == Up(previousColour)) {
        set->kind = "forward";
        ++set->count;
      } else if (continues && (set->kind == "squares" || set->kind == "reverse") &&
                 colour == Down(previousColour)) {
        set->kind = "reverse";
        ++set->count;
      } else {
        parts.push_back({"stray square", x, y, i});
        return parts;
      }
      previousColour = colour;
      at += 6;
    } else if (Matches(calls, at, StepShape(RIBBON))) {
      if (parts.empty() || parts.back().kind != "ribbon") {
        parts.push_back({"ribbon", calls[at + 1].y, 0, 0});
      }
      ++parts.back().count;
      at += 5;
    } else if (Matches(calls, at, StepShape(BAND))) {
      if (parts.empty() || parts.back().kind != "band") {
        parts.push_back({"band", calls[at + 1].x, 0, 0});
      }
      ++parts.back().count;
      at += 6;
    } else {
      parts.push_back({"unexpected call", calls[at].x, calls[at].y, static_cast<LONG>(at)});
      return parts;
    }
  }
  return parts;
}

// The program's world for a pass: ring built, drawMutex created, clientPs on a memory device of
// the client's size, its calls recorded.
class Pass : public ::testing::Test {
 protected:
  void SetUp() override {
    colorCount = BuildColorRing(colorTable);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &drawMutex, DC_SEM_SHARED, FALSE), NO_ERROR);
  }
  void Open(USHORT width, USHORT height, CallLog& log) {
    Close();
    clientSize = CLIENTSIZE{width, height};
    device = platform::harness::CreateMemoryDevice(width, height);
    SIZEL page{0, 0};
    clientPs = GpiCreatePS(anchorBlock, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(clientPs, NULLHANDLE);
    ASSERT_TRUE(platform::harness::RecordCalls(clientPs, &log));
  }
  void Close() {
    if (clientPs != NULLHANDLE) GpiDestroyPS(clientPs);
    if (device != NULLHANDLE) platform::harness::DestroyMemoryDevice(device);
    clientPs = device = NULLHANDLE;
  }
  void TearDown() override {
    Close();
    EXPECT_EQ(platform::kernel::CloseMutexSem(drawMutex), NO_ERROR);
    drawMutex = NULLHANDLE;
  }

  // True when the calling thread can take drawMutex now; it gives it back at once.
  static bool LockIsFree() {
    const APIRET result = DosRequestMutexSem(drawMutex, 1);
    if (result == NO_ERROR) DosReleaseMutexSem(drawMutex);
    return result == NO_ERROR;
  }
  // The same for a new thread.
  static bool LockIsFreeForAnotherThread() {
    bool free = false;
    std::thread([&] { free = LockIsFree(); }).join();
    return free;
  }

  HDC device = NULLHANDLE;
};

struct PassCase {
  USHORT W, H;
  std::vector<Part> parts;
};

TEST_F(Pass, DrawsTheCentreSetTheFourCornerSetsThenTheRibbonAndTheBand) {
  const PassCase cases[] = {
      {0, 0, {}},
      {300,
       200,
       {{"reverse", 150, 100, 300},
        {"reverse", 60, 40, 40},
        {"forward", 240, 40, 40},
        {"reverse", 240, 160, 40},
        {"forward", 60, 160, 40},
        {"ribbon", -20, 0, 220},
        {"band", -30, 0, 330}}},
      {640,
       480,
       {{"reverse", 320, 240, 640},
        {"reverse", 128, 96, 96},
        {"forward", 512, 96, 96},
        {"reverse", 512, 384, 96},
        {"forward", 128, 384, 96},
        {"ribbon", -48, 0, 528},
        {"band", -64, 0, 704}}},
      // Too small for the corner sets, and too small for the waves to start before 0.
      {4, 4, {{"reverse", 2, 2, 4}, {"ribbon", 0, 0, 4}, {"band", 0, 0, 4}}},
      // One extent 0: the calls are still made and the window clips them.
      {0, 50, {{"reverse", 0, 25, 50}, {"ribbon", -5, 0, 55}}},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    CallLog log;
    Open(c.W, c.H, log);
    std::thread(DrawFigureThread, 0).join();
    EXPECT_EQ(Parse(log.Calls()), c.parts);
    ASSERT_TRUE(LockIsFree()) << "the pass must give the lock back";
  }
}

// Every call of the pass is made while another thread cannot take drawMutex: it is held from
// before the first drawing call until after the last.
TEST_F(Pass, HoldsTheLockAtEveryDrawingCall) {
  int probes = 0, refused = 0;
  CallLog log([&](const RecordedCall&) {
    ++probes;
    if (!LockIsFreeForAnotherThread()) ++refused;
  });
  Open(4, 4, log);
  std::thread(DrawFigureThread, 0).join();
  EXPECT_EQ(probes, 4 * 6 + 4 * 5 + 4 * 6);
  EXPECT_EQ(refused, probes);
}

// While another thread holds drawMutex the pass neither draws nor ends; once it is released the
// whole pass runs. A pass that did not wait could only be missed here, never wrongly reported.
TEST_F(Pass, WaitsForTheLockBeforeDrawingAnything) {
  for (auto [W, H, calls] :
       {std::tuple{0, 0, 0u}, std::tuple{300, 200, (300u + 4 * 40) * 6 + 220 * 5 + 330 * 6}}) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    CallLog log;
    Open(W, H, log);
    ASSERT_TRUE(LockIsFree());
    ASSERT_EQ(DosRequestMutexSem(drawMutex, SEM_INDEFINITE_WAIT), NO_ERROR);
    std::atomic<bool> started{false}, ended{false};
    std::thread pass([&] {
      started = true;
      DrawFigureThread(0);
      ended = true;
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_FALSE(ended.load());
    ASSERT_EQ(DosReleaseMutexSem(drawMutex), NO_ERROR);
    pass.join();
    EXPECT_EQ(log.Calls().size(), calls);
    ASSERT_TRUE(LockIsFree()) << "the pass must give the lock back";
  }
}

}  // namespace
