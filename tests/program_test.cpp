// The whole program on the headless display, driven as a user would drive it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "app/shared.h"
#include "figure/drawing_pass.h"
#include "figure_model.h"
#include "graphics/palette.h"
#include "harness/headless_run.h"
#include "harness/memory_device.h"
#include "harness/program_clock.h"
#include "palette/color_ring.h"
#include "platform/graphics.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "program_run.h"
#include "window/window_constants.h"

// The program's WinRealizePalette calls, counted on their way: the test's link sends the calls
// of the program's own code here first (--wrap, tests/CMakeLists.txt), then on to the platform's.
namespace {
std::atomic<ULONG> realizations{0};
}  // namespace
extern "C" LONG __real__Z17WinRealizePalettejjPj(HWND window, HPS ps, ULONG* count);
extern "C" LONG __wrap__Z17WinRealizePalettejjPj(HWND window, HPS ps, ULONG* count) {
  ++realizations;
  return __real__Z17WinRealizePalettejjPj(window, ps, count);
}

namespace {

using platform::driver::HeadlessDriver;
using platform::driver::HeadlessOptions;
using platform::harness::AdvanceTime;
using platform::harness::WaitIdle;
using testing_support::Fnv1a;
using testing_support::Notes;
using testing_support::RunProgram;

// The figure's indices for a client size, drawn here by the same pass.
std::string FigureHash(LONG width, LONG height) {
  auto pels = testing_support::FigureIndices(width, height);
  return Fnv1a(pels.data(), pels.size());
}

// How many pels of the screen differ from what the frame and its client should show there: the
// border and title bar around the client, the client's pels as presented, origin bottom-left.
unsigned long ScreenMismatches(HeadlessDriver& display, const HeadlessOptions& options) {
  const auto screen = display.ReadScreen();
  const auto frame = display.CurrentFrame();
  const auto client = display.ReadClient();
  if (!frame || screen.size() != static_cast<std::size_t>(options.screenWidth) *
                                     static_cast<std::size_t>(options.screenHeight)) {
    return ~0ul;
  }
  const LONG b = HeadlessDriver::kBorder;
  const RECTL r = frame->rect;
  unsigned long wrong = 0;
  for (LONG y = r.yBottom; y < r.yTop; ++y) {  // y up from the screen's bottom row
    for (LONG x = r.xLeft; x < r.xRight; ++x) {
      const LONG cx = x - r.xLeft - b, cy = y - r.yBottom - b;  // client coordinates
      ULONG expected = 0xC0C0C0;                                // border
      if (cx >= 0 && cx < client.width && cy >= 0 && cy < client.height) {
        expected = client.lookup[client.indices[static_cast<std::size_t>(client.height - 1 - cy) *
                                                    client.width +
                                                cx]];
      } else if (y >= r.yTop - b - HeadlessDriver::kTitleBar && y < r.yTop - b &&
                 x >= r.xLeft + b && x < r.xRight - b) {
        expected = 0x000080;  // title bar
      }
      wrong += screen[static_cast<std::size_t>(options.screenHeight - 1 - y) * options.screenWidth +
                      x] != expected;
    }
  }
  return wrong;
}

ULONG Passes() {
  return platform::harness::ThreadsCreated() - 1;
}  // all but the cycler

std::string ClientHash(HeadlessDriver& display) {
  auto client = display.ReadClient();
  return Fnv1a(client.indices.data(), client.indices.size());
}

TEST(Program, OpensItsFrameDrawsTheFigureAndEndsWithOneWhenClosed) {
  auto result = RunProgram({}, [](HeadlessDriver& display, Notes& notes) {
    if (!WaitIdle()) return notes.Set("idle", "timeout");
    auto frame = display.CurrentFrame();
    notes.Set("title", frame->title);
    notes.Set("flags", frame->createFlags);
    auto client = display.ReadClient();
    notes.Set("size", std::to_string(client.width) + "x" + std::to_string(client.height));
    notes.Set("hash", ClientHash(display));
    notes.Set("passes", Passes());
    notes.Set("boxes", display.MessageBoxes().size());
    notes.Set("screenMismatches", ScreenMismatches(display, HeadlessOptions{}));
    notes.Set("desktop", display.ReadScreen()[0]);
    display.Close();
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.Note("title").rfind("Huewhirl - by ", 0), 0u) << result.Note("title");
  EXPECT_GT(result.Note("title").size(), std::string("Huewhirl - by ").size());
  EXPECT_EQ(result.Note("flags"), std::to_string(0x0C3B));
  EXPECT_EQ(result.Note("size"), "640x480");
  EXPECT_EQ(result.Note("hash"), FigureHash(640, 480));
  EXPECT_EQ(result.Note("passes"), "1");
  EXPECT_EQ(result.Note("boxes"), "0");
  EXPECT_EQ(result.Note("screenMismatches"), "0");
  EXPECT_EQ(result.Note("desktop"), std::to_string(0x3A6EA5)) << "the screen's top-left corner";
}

TEST(Program, ADisplayWithoutThePaletteManagerIsRefusedWithOneBox) {
  HeadlessOptions options;
  options.paletteManager = false;
  auto result = RunProgram(options, [](HeadlessDriver& display, Notes& notes) {
    if (!WaitIdle()) return notes.Set("idle", "timeout");
    auto boxes = display.MessageBoxes();
    notes.Set("boxes", boxes.size());
    if (!boxes.empty()) {
      notes.Set("text", boxes[0].text);
      notes.Set("caption", boxes[0].caption);
    }
    notes.Set("frame", display.CurrentFrame().has_value() ? "yes" : "no");
    notes.Set("threads", platform::harness::ThreadsCreated());
    display.AnswerMessageBox();
  });
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.Note("boxes"), "1");
  EXPECT_EQ(result.Note("text"), "The program cycles the palette.  You have no Palette, pff...");
  EXPECT_EQ(result.Note("caption"), "Huewhirl");
  EXPECT_EQ(result.Note("frame"), "no");
  EXPECT_EQ(result.Note("threads"), "0");
}

// The system menu's greyed items, in order.
std::string Greyed(const std::vector<platform::driver::MenuEntry>& menu) {
  std::string names;
  for (const auto& entry : menu) {
    if (entry.disabled) names += entry.text + ",";
  }
  return names;
}

TEST(Program, TheSystemMenuEndsWithAboutWhichShowsTheAboutBox) {
  auto result = RunProgram({}, [](HeadlessDriver& display, Notes& notes) {
    if (!WaitIdle()) return notes.Set("idle", "timeout");
    auto menu = display.CurrentFrame()->systemMenu;
    std::string items;
    for (const auto& entry : menu) {
      items += entry.separator ? "-" : entry.text + "#" + std::to_string(entry.id);
      items += ",";
    }
    notes.Set("menu", items);
    notes.Set("greyed", Greyed(menu));
    display.ChooseMenuItem(IDM_ABOUT);
    WaitIdle();
    auto boxes = display.MessageBoxes();
    notes.Set("boxes", boxes.size());
    if (!boxes.empty()) {
      notes.Set("text", boxes[0].text);
      notes.Set("caption", boxes[0].caption);
      notes.Set("owner", boxes[0].owner == display.CurrentFrame()->handle ? "frame" : "other");
    }
    // While the box is open the colours keep moving and paints are served.
    const ULONG before = display.ReadClient().animations;
    AdvanceTime(3, 20);
    notes.Set("moved", display.ReadClient().animations - before);
    display.ResizeClient(200, 100);
    WaitIdle();
    notes.Set("hashWhileOpen", ClientHash(display));
    display.AnswerMessageBox();
    WaitIdle();
    // A frame command given to the client is passed on to the frame.
    HWND client = WinWindowFromID(display.CurrentFrame()->handle, FID_CLIENT);
    WinPostMsg(client, WM_SYSCOMMAND, MPFROM2SHORT(SC_MAXIMIZE, 0), nullptr);
    WinPostMsg(client, WM_COMMAND, MPFROM2SHORT(IDM_ABOUT, 0), nullptr);
    WaitIdle();
    notes.Set("maximized", display.CurrentFrame()->maximized ? "yes" : "no");
    notes.Set("greyedMaximized", Greyed(display.CurrentFrame()->systemMenu));
    notes.Set("boxesAfterCommand", display.MessageBoxes().size());
    display.AnswerMessageBox();
    display.Close();
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.Note("menu"),
            "Restore#32776,Move#32769,Size#32768,Minimize#32770,Maximize#32771,-,Close#32772,-,"
            "About...#2000,");
  EXPECT_EQ(result.Note("boxes"), "1");
  EXPECT_EQ(result.Note("text").rfind("Huewhirl", 0), 0u) << result.Note("text");
  EXPECT_EQ(result.Note("caption"), "Winter 2026");
  EXPECT_EQ(result.Note("owner"), "frame");
  EXPECT_EQ(result.Note("moved"), "3");
  EXPECT_EQ(result.Note("hashWhileOpen"), FigureHash(200, 100));
  EXPECT_EQ(result.Note("greyed"), "Restore,");
  EXPECT_EQ(result.Note("maximized"), "yes");
  EXPECT_EQ(result.Note("greyedMaximized"), "Move,Size,Maximize,");
  EXPECT_EQ(result.Note("boxesAfterCommand"), "2");
}

TEST(Program, ClosingWhileTheAboutBoxIsOpenEndsTheProgramAndTakesTheBoxAway) {
  auto result = RunProgram({}, [](HeadlessDriver& display, Notes& notes) {
    if (!WaitIdle()) return notes.Set("idle", "timeout");
    display.ChooseMenuItem(IDM_ABOUT);
    WaitIdle();
    notes.Set("open", display.MessageBoxes().size());
    display.Close();  // as SIGTERM does: nobody answers the box
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.Note("open"), "1");
}

// Closing waits for the running pass or tick: while another thread holds the drawing lock the
// window stays, with its palette; once the lock is free the program ends as usual.
TEST(Program, ClosingWaitsForTheDrawingLockBeforeReleasingWhatPassesAndTheCyclerUse) {
  auto result = RunProgram({}, [](HeadlessDriver& display, Notes& notes) {
    if (!WaitIdle()) return notes.Set("idle", "timeout");
    DosRequestMutexSem(drawMutex, SEM_INDEFINITE_WAIT);
    display.Close();
    // Real time: the main thread blocks on the lock, so the program never looks idle.
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      gone = !display.CurrentFrame() || !platform::graphics::PaletteExists(ringPalette);
    }
    notes.Set("goneWhileLocked", gone ? "yes" : "no");
    DosReleaseMutexSem(drawMutex);
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.Note("goneWhileLocked"), "no");
}

// POSIX signals; on Windows the console's control events take the same path (window/win32/).
#ifndef _WIN32
// SIGTERM, SIGINT or SIGHUP at any moment closes the program as the user closing it does: with the
// About box open, while a pass waits to draw, and with the refusal box (no frame) open.
TEST(Program, ASignalAtAnyMomentEndsInTheSameOrderlyClose) {
  struct Case {
    const char* moment;
    int signal;
    bool paletteManager;
    int exitStatus;
  };
  const Case cases[] = {
      {"about box", SIGTERM, true, 1},
      {"pass drawing", SIGINT, true, 1},
      {"refusal box", SIGTERM, false, 0},
      {"about box", SIGHUP, true, 1},
  };
  for (const Case& c : cases) {
    HeadlessOptions options;
    options.paletteManager = c.paletteManager;
    const std::string moment = c.moment;
    auto result = RunProgram(options, [&](HeadlessDriver& display, Notes& notes) {
      if (!WaitIdle()) return notes.Set("idle", "timeout");
      bool holding = false;
      if (moment == "about box") {
        display.ChooseMenuItem(IDM_ABOUT);
        WaitIdle();
      } else if (moment == "pass drawing") {
        // The pass a resize starts waits for the lock this thread holds.
        holding = DosRequestMutexSem(drawMutex, SEM_INDEFINITE_WAIT) == NO_ERROR;
        display.ResizeClient(200, 100);
      }
      notes.Set("boxesOpen", display.MessageBoxes().size());
      kill(getpid(), c.signal);
      if (moment != "pass drawing") {
        // Real time: the box goes away unanswered, or the signal was lost and we answer it.
        bool open = true;
        for (int i = 0; i < 2000 && open; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          const auto boxes = display.MessageBoxes();
          open = std::any_of(boxes.begin(), boxes.end(), [](const auto& b) { return b.open; });
        }
        notes.Set("closedBySignal", open ? "no" : "yes");
        if (open) display.AnswerMessageBox();
      }
      if (holding) {
        // Real time: the close is under way once the frame went away or waits for the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        DosReleaseMutexSem(drawMutex);
      }
    });
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.moment;
    EXPECT_EQ(result.Note("boxesOpen"), moment == "pass drawing" ? "0" : "1") << c.moment;
    if (moment != "pass drawing") {
      EXPECT_EQ(result.Note("closedBySignal"), "yes") << c.moment;
    }
  }
}

#endif

TEST(Program, AResizeBringsOneFullPassAtTheNewSizeAndABurstFarFewerThanResizes) {
  auto result = RunProgram({}, [](HeadlessDriver& display, Notes& notes) {
    if (!WaitIdle()) return notes.Set("idle", "timeout");
    const ULONG start = Passes();
    const ULONG realized = realizations.load();
    display.ResizeClient(300, 200);
    WaitIdle();
    notes.Set("onePass", Passes() - start);
    notes.Set("hash300", ClientHash(display));
    notes.Set("cxcy", std::to_string(clientSize.load().clientCx) + "x" +
                          std::to_string(clientSize.load().clientCy));
    const ULONG beforeSame = Passes();
    display.ResizeClient(300, 200);
    WaitIdle();
    notes.Set("sameSizePasses", Passes() - beforeSame);
    const ULONG beforeBurst = Passes();
    std::vector<SIZEL> drag;
    for (LONG i = 0; i < 50; ++i) drag.push_back(SIZEL{100 + i, 400 - i});
    display.DragClientSize(drag);
    WaitIdle();
    notes.Set("burstPasses", Passes() - beforeBurst);
    notes.Set("hashLast", ClientHash(display));
    notes.Set("laterRealizations", realizations.load() - realized);
    // Colours that did not change start no pass.
    const ULONG beforeColors = Passes();
    display.ChangeDisplayColors();
    WaitIdle();
    notes.Set("colorPasses", Passes() - beforeColors);
    notes.Set("colorRealizations", realizations.load() - realized);
    display.Close();
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.Note("onePass"), "1");
  EXPECT_EQ(result.Note("hash300"), FigureHash(300, 200));
  EXPECT_EQ(result.Note("cxcy"), "300x200");
  EXPECT_EQ(result.Note("sameSizePasses"), "0") << "the size it has already";
  EXPECT_EQ(result.Note("burstPasses"), "1") << "fifty sizes while busy, one paint";
  EXPECT_EQ(result.Note("hashLast"), FigureHash(149, 351));
  EXPECT_EQ(result.Note("laterRealizations"), "0") << "only the first paint realizes";
  EXPECT_EQ(result.Note("colorPasses"), "0");
  EXPECT_EQ(result.Note("colorRealizations"), "1");
}

// The address space limited by RLIMIT_AS: POSIX only (a job object's limit would be Windows').
#ifndef _WIN32
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The address space the process maps now, in bytes; 0 when it cannot be read.
rlim_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * rlim_t{1024};
  }
  return 0;
}

std::string SizesText(const std::vector<SIZEL>& sizes) {
  std::string text;
  for (const SIZEL& size : sizes)
    text += std::to_string(size.cx) + "x" + std::to_string(size.cy) + ",";
  return text;
}

// A size whose pels do not fit in memory leaves the client without pels, tells the driver once
// (not on every tick) and keeps the program going; the next size that fits has the figure again,
// and the same large size later is told again.
TEST(Program, AClientSizeWhosePelsCannotBeHadIsToldOnceAndTheNextSizeThatFitsShowsTheFigure) {
  if (kSanitized) GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
  auto result = RunProgram({}, [](HeadlessDriver& display, Notes& notes) {
    if (!WaitIdle()) return notes.Set("idle", "timeout");
    // Room for what the program does at small sizes, not for 12000 x 12000 pels (144 MB): what
    // the process maps moves by tens of MB as the C library lets a thread's heap go, and 36 MB
    // once fitted in what it let go after the look.
    const rlim_t mapped = MappedBytes();
    const rlimit limit{mapped + (rlim_t{16} << 20), RLIM_INFINITY};
    if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return notes.Set("limit", "not set");
    display.ResizeClient(12000, 12000);
    WaitIdle();
    AdvanceTime(10, 20);
    auto client = display.ReadClient();
    notes.Set("large", std::to_string(client.width) + "x" + std::to_string(client.height));
    notes.Set("cxcy", std::to_string(clientSize.load().clientCx) + "x" +
                          std::to_string(clientSize.load().clientCy));
    notes.Set("told", SizesText(display.CurrentFrame()->pelsFailures));
    display.ResizeClient(300, 200);
    WaitIdle();
    notes.Set("fits", ClientHash(display));
    display.ResizeClient(12000, 12000);
    WaitIdle();
    display.ResizeClient(320, 240);
    WaitIdle();
    notes.Set("toldAgain", SizesText(display.CurrentFrame()->pelsFailures));
    notes.Set("fitsAgain", ClientHash(display));
    display.Close();
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.Note("large"), "0x0");
  EXPECT_EQ(result.Note("cxcy"), "0x0") << "WM_SIZE says the client has no pels";
  EXPECT_EQ(result.Note("told"), "12000x12000,");
  EXPECT_EQ(result.Note("fits"), FigureHash(300, 200));
  EXPECT_EQ(result.Note("toldAgain"), "12000x12000,12000x12000,");
  EXPECT_EQ(result.Note("fitsAgain"), FigureHash(320, 240));
}

#endif

TEST(Program, TheRingTurnsOneTickPerTwentyMillisecondsOnTheScreen) {
  auto result = RunProgram({}, [](HeadlessDriver& display, Notes& notes) {
    if (!WaitIdle()) return notes.Set("idle", "timeout");
    auto first = display.ReadClient();
    AdvanceTime(1, 20);
    auto second = display.ReadClient();
    notes.Set("ticks", second.animations - first.animations);
    bool rotated = true;
    for (int k = 0; k < 147; ++k) rotated &= second.lookup[k] == first.lookup[(k + 5) % 147];
    notes.Set("rotated", rotated ? "yes" : "no");
    notes.Set("sameIndices", first.indices == second.indices ? "yes" : "no");
    AdvanceTime(146, 20);
    notes.Set("home", display.ReadClient().lookup == first.lookup ? "yes" : "no");
    display.Close();
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.Note("ticks"), "1");
  EXPECT_EQ(result.Note("rotated"), "yes");
  EXPECT_EQ(result.Note("sameIndices"), "yes");
  EXPECT_EQ(result.Note("home"), "yes");
}

TEST(Program, ClosingWhilePassesWaitAndTheCyclerRunsIsCleanEveryTime) {
  HeadlessOptions options;
  options.virtualTime = false;
  for (int run = 0; run < 12; ++run) {
    auto result = RunProgram(options, [run](HeadlessDriver& display, Notes&) {
      // Real time here: wait for the frame by looking, with a deadline.
      for (int i = 0; i < 5000 && !display.CurrentFrame(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      for (int i = 0; i < 6 + run; ++i) {
        display.ResizeClient(200 + 37 * i, 150 + 23 * i);
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (run % 4)));
      }
      display.Close();
    });
    EXPECT_EQ(result.exitStatus, 1) << "run " << run;
  }
}

}  // namespace
