// The Win32 side of the driver: windows, the system menu, message boxes and the wait for
// messages. Its files alone include windows.h, whose names (HWND, WM_CREATE, ...) are the
// program's own names for other things: what crosses between the two sides is plain C++.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::driver::win32 {

using NativeWindow = void*;  // an HWND

// What a frame's window tells its owner. Main thread, from inside the window's messages: while
// the driver waits, and inside the calls that make, size and destroy the window.
class FrameEvents {
 public:
  // The client area now has this size in device pels.
  virtual void ClientSized(int width, int height) = 0;
  // Minimized, maximized, or neither, as the window now is.
  virtual void ShownAs(bool minimized, bool maximized) = 0;
  // The user asked to close it: the close button, Alt+F4, the system menu's Close, the end of the
  // session.
  virtual void CloseAsked() = 0;
  // The items the program appends to the system menu, asked each time it opens.
  struct Item {
    unsigned short id;
    bool separator;
    std::string text;  // UTF-8
    bool disabled;
  };
  virtual std::vector<Item> AppendedItems() = 0;
  // One of them was chosen.
  virtual void ItemChosen(unsigned short id) = 0;
  // The window's pels must be drawn again (WM_PAINT).
  virtual void PaintAsked() = 0;
  // A full-screen frame's input: a key or button (pressed), or the pointer now at x, y on the
  // screen, first where it rests as the frame opens (GetCursorPos: the first WM_MOUSEMOVE comes
  // only with a real move).
  virtual void InputSeen(bool pressed, int x, int y) = 0;

 protected:
  ~FrameEvents() = default;
};

// Where a frame's window is.
struct FramePlace {
  enum class Kind {
    kWindow,      // a top-level window: title, sizing border, minimize and maximize, system menu
    kFullScreen,  // the whole virtual screen, every monitor, over everything, no cursor
    kChild,       // all of the client of parent, whose window it goes with (a preview)
  };
  Kind kind = Kind::kWindow;
  NativeWindow parent = nullptr;
};

class Frame {
 public:
  // Opens it shown. A window has a client of width x height pels at the DPI of the monitor it
  // opens on; the others take the size of what they cover.
  Frame(const std::string& title, int width, int height, FrameEvents& events,
        FramePlace place = {});
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  NativeWindow window() const { return window_; }
  bool opened() const { return window_ != nullptr; }
  void Minimize();
  void Maximize();
  void Restore();
  // The keyboard moving or sizing of the system menu's Move and Size.
  void StartMove();
  void StartSize();

 private:
  NativeWindow window_ = nullptr;
};

// Tells Windows the process draws for each monitor's DPI itself (per-monitor v2 where Windows 10
// 1703 has it, else per-monitor), so that it never scales the pels. The manifest says so too.
void BecomePerMonitorDpiAware();

// True when the screen shows at least 15 bits a pel: the colour ring needs true colour.
bool ScreenShowsTrueColor();

// The main thread's wait: for a message of its windows or a wake-up from any thread.
class Loop {
 public:
  Loop();
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // Any thread; wake-ups merge.
  void Wake();
  // Blocks until a message or a wake-up, then handles every message there is.
  void WaitAndDispatch();
  // Handles the messages there are without waiting; false when there were none.
  bool Dispatch();

 private:
  void* event_;
};

// A message box with an OK button, owned by a window (or none), on a thread of its own so that
// the program's loop goes on while it is open. closed() runs on that thread when the user
// answered it (not when it is dismissed).
class Box {
 public:
  Box(NativeWindow owner, const std::string& text, const std::string& caption,
      std::function<void()> closed);
  // Takes the box away if it is still open, and waits for its thread.
  ~Box();
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  bool started() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::driver::win32
