// The whole program on the web build's cooperative kernel, in node: its own start-up, window
// procedure, cycler and drawing threads over a display of this test's own, kept in memory, with a
// user (a thread of the same kernel) who looks, opens About, answers it and closes the window.
// Each look prints a line; a failed look ends the process with status 2, Close with the program's
// status 1 (tests/web/CMakeLists.txt checks the status and the last line).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "app/shared.h"
#include "app/startup.h"
#include "driver/driver.h"
#include "figure_model.h"
#include "kernel/event_wait.h"
#include "kernel/main_thread.h"
#include "kernel/web/scheduler.h"
#include "palette/cycler.h"
#include "platform/graphics.h"
#include "platform/kernel.h"
#include "platform/window.h"

namespace {

using platform::driver::EventSink;
using platform::driver::FrameSpec;
using platform::driver::FrameView;
using platform::driver::Pels;

constexpr LONG kWidth = 640;
constexpr LONG kHeight = 480;

// What the display holds: the last picture's indices and colours, how many pictures, boxes.
struct Screen {
  std::vector<BYTE> indices;
  std::array<ULONG, 256> palette{};
  ULONG paletteVersion = 0;
  int pictures = 0;
  int paletteChanges = 0;
  std::vector<std::string> boxes;  // the open boxes' captions
  ULONG openBox = 0;
} screen;

[[noreturn]] void Fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  std::fflush(nullptr);
  std::_Exit(2);
}

class MemoryDriver final : public platform::driver::Driver {
 public:
  struct Event {
    enum Kind { Menu, BoxAnswered } kind;
    ULONG value;
  };

  LONG Capabilities() override { return CAPS_PALETTE_MANAGER; }
  std::unique_ptr<FrameView> CreateFrame(const FrameSpec& spec, LONG* width,
                                         LONG* height) override {
    *width = kWidth;
    *height = kHeight;
    frame_ = spec.frame;
    return std::make_unique<View>(*spec.client);
  }
  void OpenMessageBox(ULONG box, HWND, const std::string&, const std::string& caption) override {
    screen.boxes.push_back(caption);
    screen.openBox = box;
  }
  void DismissMessageBox(ULONG) override { screen.openBox = 0; }
  void WaitForEvents(EventSink& sink) override {
    if (events_.empty()) wait_.Wait();
    while (!events_.empty()) {
      const Event event = events_.front();
      events_.pop_front();
      if (event.kind == Event::Menu) sink.MenuChosen(frame_, static_cast<USHORT>(event.value));
      if (event.kind == Event::BoxAnswered) sink.MessageBoxClosed(event.value, MBID_OK);
    }
  }
  void Wake() override { wait_.Wake(); }

  // The user's side.
  void Push(Event event) {
    events_.push_back(event);
    Wake();
  }

 private:
  class View final : public FrameView {
   public:
    explicit View(platform::driver::PixelSource& client) : client_(client) {}
    void Present() override {
      client_.Lend([](const Pels& pels) {
        screen.indices.clear();
        for (LONG y = 0; y < pels.height; ++y) {
          const BYTE* row = pels.indices + static_cast<std::size_t>(y) * pels.stride;
          screen.indices.insert(screen.indices.end(), row, row + pels.width);
        }
        if (pels.paletteVersion != screen.paletteVersion) ++screen.paletteChanges;
        screen.paletteVersion = pels.paletteVersion;
        screen.palette = *pels.palette;
        ++screen.pictures;
      });
    }
    void FrameCommand(USHORT) override {}

   private:
    platform::driver::PixelSource& client_;
  };

  platform::kernel::EventWait wait_;
  std::deque<Event> events_;
  HWND frame_ = NULLHANDLE;
};

MemoryDriver* driver = nullptr;

void User(ULONG) {
  using platform::kernel::web::Now;
  DosSleep(100);
  if (screen.indices != testing_support::FigureIndices(kWidth, kHeight)) {
    Fail("the picture is not the figure at 640x480");
  }
  std::puts("the figure, exact");
  // The cycler keeps a steady beat in the kernel's time: a second is fifty turns, one each 20 ms.
  // The looks fall half a tick between two turns, so that none is counted on either side.
  DosSleep(CYCLE_TICK_MS / 2);
  const int before = screen.paletteChanges;
  const double from = Now();
  DosSleep(1000);
  const int turns = screen.paletteChanges - before;
  if (turns != 1000 / CYCLE_TICK_MS) {
    Fail("the colours changed " + std::to_string(turns) + " times in a second");
  }
  std::printf("%d turns in %.0f ms\n", turns, Now() - from);
  driver->Push({MemoryDriver::Event::Menu, IDM_ABOUT});
  DosSleep(100);
  if (screen.boxes != std::vector<std::string>{"Winter 2026"} || screen.openBox == 0) {
    Fail("About opened no box");
  }
  const int during = screen.paletteChanges;
  DosSleep(200);
  if (screen.paletteChanges - during != 200 / CYCLE_TICK_MS) {
    Fail("the colours did not turn as often under the box");
  }
  std::puts("About open, the colours turning under it");
  driver->Push({MemoryDriver::Event::BoxAnswered, screen.openBox});
  DosSleep(100);
  std::puts("closing");
  std::fflush(nullptr);
  driver->Push({MemoryDriver::Event::Menu, SC_CLOSE});
  DosSleep(1000);
  Fail("Close did not end the program");
}

int Program() {
  DosCreateThread(nullptr, User, 0, 0, THREAD_STACK);
  return HuewhirlMain();
}

}  // namespace

int main() {
  auto installed = std::make_unique<MemoryDriver>();
  driver = installed.get();
  platform::driver::InstallDriver(std::move(installed));
  return platform::kernel::RunMainThread(Program);
}
