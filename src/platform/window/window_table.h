// The window services' own state: windows, classes and the message queue. Everything here is
// used on the main thread only, except the queue, which any thread may post to.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/window.h"
#include "window/client_pels.h"

namespace platform::window {

enum class Kind { Frame, Client, Menu };

struct MenuItemRecord {
  MENUITEM item;
  std::string text;
};

// One window of the table: a frame, a client or a menu (not a display system's window, which
// only a driver sees).
struct WindowEntry {
  HWND handle = NULLHANDLE;
  Kind kind = Kind::Client;
  HWND frame = NULLHANDLE;  // the frame a client or menu belongs to
  USHORT id = 0;
  PFNWP procedure = nullptr;
  ULONG classStyle = 0;
  bool invalid = false;

  // Frames.
  HWND client = NULLHANDLE;
  HWND systemMenu = NULLHANDLE;
  HWND pullDown = NULLHANDLE;
  std::unique_ptr<driver::FrameView> view;

  // Clients.
  std::unique_ptr<ClientPels> pels;
  HDC device = NULLHANDLE;
  LONG width = 0;
  LONG height = 0;

  // Menus.
  std::vector<MenuItemRecord> items;
};

struct WindowClass {
  PFNWP procedure;
  ULONG style;
};

class WindowTable {
 public:
  WindowEntry& Add(Kind kind);
  WindowEntry* Find(HWND handle);
  void Remove(HWND handle);
  // The first window that needs a WM_PAINT, or NULLHANDLE.
  HWND FirstInvalid() const;
  template <typename Visit>
  void ForEach(Visit&& visit) {
    for (auto& [handle, window] : windows_) visit(*window);
  }

  std::map<std::string, WindowClass> classes;

 private:
  std::map<HWND, std::unique_ptr<WindowEntry>> windows_;
  HWND next_ = 0x100;
};

class MessageQueue {
 public:
  // False when memory for it ran out.
  bool Post(const QMSG& message);
  bool Take(QMSG& message);
  void Clear();

 private:
  std::mutex mutex_;  // lock order: common/handle_table.h
  std::deque<QMSG> messages_;
};

WindowTable& Windows();
MessageQueue& Queue();
// The installed driver; the program cannot run without one.
driver::Driver& CurrentDriver();

}  // namespace platform::window
