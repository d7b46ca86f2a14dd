// An in-memory display for tests and tools. The program runs on the main thread as usual; a
// host drives the display from its own thread, as a user would, and reads the screen back.
//
// A host that owns time (virtual time, see harness/headless_run.h) hears through WaitHooks when the
// display's thread waits for it, so that it can tell when every thread of the program waits.
// What the host reads is what the program presented: Present() copies the client's pels.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "presenter/pel_expansion.h"

namespace platform::driver {

// A client's pels as colour indices, with the colours they show, as the display keeps them.
struct IndexedPels {
  LONG width = 0;
  LONG height = 0;
  std::vector<BYTE> indices;  // top row first
  std::array<ULONG, 256> lookup{};
  ULONG animations = 0;  // palette animations applied so far
};

// The same, in place: valid only while the call that gives it runs.
struct IndexedView {
  LONG width = 0;
  LONG height = 0;
  const BYTE* indices = nullptr;  // top row first, width bytes a row
  const std::array<ULONG, 256>* lookup = nullptr;
  ULONG animations = 0;
  // Counts the passes that drew, erasures and resizes: while it stays, so do the pels.
  ULONG drawings = 0;
};

struct HeadlessOptions {
  LONG screenWidth = 1024;
  LONG screenHeight = 768;
  bool paletteManager = true;
  // Virtual time, advanced by the host; otherwise sleeps take real time.
  bool virtualTime = true;
  // The client size a new frame gets from the shell.
  LONG clientWidth = 640;
  LONG clientHeight = 480;
  // False for hosts that read the client in place (ViewClient) and cannot afford five bytes a
  // pel at each present: a present then notes only the client's size and colours, and
  // ReadScreen shows no client.
  bool keepPels = true;
};

// Called with the display's lock held: waiting just before WaitForEvents blocks, woken by the
// thread that ends that wait, before it does. Neither may call into the display.
struct WaitHooks {
  std::function<void()> waiting;
  std::function<void()> woken;
};

class HeadlessDriver final : public Driver {
 public:
  // The frame's decoration around its client, in pels.
  static constexpr LONG kBorder = 4;
  static constexpr LONG kTitleBar = 20;

  explicit HeadlessDriver(HeadlessOptions options, WaitHooks hooks = {});

  // Driver, called on the main thread.
  LONG Capabilities() override;
  std::unique_ptr<FrameView> CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                         LONG* clientHeight) override;
  void OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                      const std::string& caption) override;
  void DismissMessageBox(ULONG box) override;
  void WaitForEvents(EventSink& sink) override;
  void Wake() override;

  // What the user sees of a frame.
  struct FrameRecord {
    HWND handle = NULLHANDLE;
    std::string title;
    ULONG createFlags = 0;
    RECTL rect{};  // on the screen, origin bottom-left
    bool minimized = false;
    bool maximized = false;
    std::vector<MenuEntry> systemMenu;
    // The sizes at which the client's pels could not be had, in order.
    std::vector<SIZEL> pelsFailures;
  };
  struct MessageBox {
    ULONG box = 0;
    HWND owner = NULLHANDLE;
    std::string text;
    std::string caption;
    bool open = true;
  };

  // Host side: read these only while the program waits (WaitIdle).
  std::optional<FrameRecord> CurrentFrame();
  std::vector<MessageBox> MessageBoxes();
  // The newest frame's client as last presented; empty when there is no frame or no present.
  IndexedPels ReadClient();
  // Calls read with the newest frame's client as it is now, in place; false when there is no
  // frame or a drawing pass writes it.
  bool ViewClient(const std::function<void(const IndexedView&)>& read);
  // The whole screen, 0x00RRGGBB, top row first: each frame's client as last presented.
  std::vector<ULONG> ReadScreen();

  // Host side: input, delivered to the program in order.
  void ResizeClient(LONG width, LONG height);
  // A drag of the border faster than the program follows: all sizes arrive at once.
  void DragClientSize(const std::vector<SIZEL>& sizes);
  void ChooseMenuItem(USHORT id);
  void Close();
  void AnswerMessageBox();
  void ChangeDisplayColors();

 private:
  class View;
  struct Slot {
    FrameRecord record;
    PixelSource* source;
    const KeptClient* kept;
    RECTL restoreRect;
    // What the last Present put on the screen.
    LONG shownWidth = 0;
    LONG shownHeight = 0;
    std::vector<ULONG> shown;  // 0x00RRGGBB, top row first
    IndexedPels shownIndexed;
  };
  struct Event {
    enum Kind { Resize, Menu, BoxClosed, Colors, State } kind;
    HWND frame = NULLHANDLE;
    LONG width = 0;
    LONG height = 0;
    ULONG value = 0;
  };
  void Push(Event event);  // takes mutex_
  void PushLocked(Event event);
  Slot* NewestFrame();  // with mutex_ held
  void Present(HWND frame);
  void FrameCommand(HWND frame, USHORT command);
  // Tells the program how the frame is shown now; with mutex_ held.
  void PushStateLocked(const FrameRecord& frame);
  void ClientPelsFailed(HWND frame, LONG width, LONG height);
  void ForgetFrame(HWND frame);

  const HeadlessOptions options_;
  const WaitHooks hooks_;
  presenter::PelExpansion expansion_;  // main thread only (Present)
  std::mutex mutex_;                   // lock order: common/handle_table.h
  std::condition_variable wake_;
  std::deque<Event> events_;
  bool waiting_ = false;
  bool woken_ = false;
  std::vector<Slot> frames_;
  std::vector<MessageBox> boxes_;
};

}  // namespace platform::driver
