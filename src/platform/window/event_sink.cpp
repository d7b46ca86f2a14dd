/*
 * Carries driver callbacks to the windows. Resizes, palette changes and box closings act at once
 * inside the callback, while a chosen menu command is posted and waits for the loop to fetch it;
 * menu contents are read from the window table on request.
 */
#include "window/event_sink.h"

#include "window/frame.h"
#include "window/menu.h"
#include "window/message_box_state.h"
#include "window/window_constants.h"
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
    // Handles are gathered before sending, so no client's procedure runs, and perhaps adds or
    // removes windows, while the table is being walked.
    std::vector<HWND> clients;
    Windows().ForEach([&](WindowEntry& window) {
      if (window.kind == Kind::Client) clients.push_back(window.handle);
    });
    for (HWND client : clients) WinSendMsg(client, WM_REALIZEPALETTE, nullptr, nullptr);
  }

  std::vector<driver::MenuEntry> SystemMenu(HWND frame) override {
    WindowEntry* window = Windows().Find(frame);
    return window != nullptr ? MenuEntries(window->pullDown) : std::vector<driver::MenuEntry>{};
  }

  void FrameStateChanged(HWND frame, driver::FrameState state) override {
    if (WindowEntry* window = Windows().Find(frame)) GreyFrameItems(window->pullDown, state);
  }
};

}  // namespace

driver::EventSink& Sink() {
  static auto& sink = *new WindowEvents;
  return sink;
}

}  // namespace platform::window
