#include "window/event_sink.h"

#include <algorithm>

#include "window/frame_commands.h"
#include "window/menu.h"
#include "window/message_box_state.h"
#include "window/window_table.h"

namespace platform::window {
namespace {

class WindowEvents final : public driver::EventSink {
 public:
  void ClientResized(HWND frame, LONG width, LONG height) override {
    SizeClient(frame, width, height);
  }

  void MenuChosen(HWND frame, USHORT id) override {
    WinPostMsg(frame, WM_SYSCOMMAND, MPFROM2SHORT(id, 0), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  }

  void MessageBoxClosed(ULONG box, ULONG /*result*/) override { CloseMessageBox(box); }

  void DisplayColorsChanged() override {
    std::vector<HWND> clients;
    Windows().ForEach([&](Window& window) {
      if (window.kind == Kind::Client) clients.push_back(window.handle);
    });
    for (HWND client : clients) WinSendMsg(client, WM_REALIZEPALETTE, nullptr, nullptr);
  }

  std::vector<driver::MenuEntry> SystemMenu(HWND frame) override {
    Window* window = Windows().Find(frame);
    return window != nullptr ? MenuEntries(window->pullDown) : std::vector<driver::MenuEntry>{};
  }
};

}  // namespace

driver::EventSink& Sink() {
  static auto& sink = *new WindowEvents;
  return sink;
}

void SizeClient(HWND frame, LONG width, LONG height) {
  Window* frameWindow = Windows().Find(frame);
  if (frameWindow == nullptr) return;
  Window* client = Windows().Find(frameWindow->client);
  if (client == nullptr) return;
  // The size reaches the client in 16-bit halves.
  width = std::clamp<LONG>(width, 0, 0xFFFF);
  height = std::clamp<LONG>(height, 0, 0xFFFF);
  if (width == client->width && height == client->height) return;
  const USHORT oldWidth = static_cast<USHORT>(client->width);
  const USHORT oldHeight = static_cast<USHORT>(client->height);
  if (!client->clientView->Resize(width, height)) width = height = 0;
  client->width = width;
  client->height = height;
  const HWND handle = client->handle;
  const bool redraw = (client->classStyle & CS_SIZEREDRAW) != 0;
  WinSendMsg(handle, WM_SIZE, MPFROM2SHORT(oldWidth, oldHeight),
             MPFROM2SHORT(static_cast<USHORT>(width), static_cast<USHORT>(height)));
  if (!redraw) return;
  RECTL area{0, 0, width, height};
  if (WinSendMsg(handle, WM_ERASEBACKGROUND, nullptr, MPFROMP(&area)) != nullptr) {
    if (Window* still = Windows().Find(handle)) still->clientView->Erase();
  }
  WinInvalidateRect(handle, nullptr, FALSE);
}

}  // namespace platform::window
