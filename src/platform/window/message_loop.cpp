/*
 * Feeds the program one message at a time and does the display work between messages. NextMessage
 * turns system requests into posted closes or invalidated clients before it looks at the queue, so
 * they take effect in the same turn. When nothing is left it waits in the driver, whose events
 * return through Sink() and may post messages or close a box, and then goes round again.
 */
#include "window/message_loop.h"

#include <vector>

#include "window/event_sink.h"
#include "window/message_box_state.h"
#include "window/system_requests.h"
#include "window/window_constants.h"
#include "window/window_table.h"

namespace platform::window {
namespace {

// As if the user chose Close on every frame; with none (a box before any window), the loop ends.
void CloseOnSignal() {
  std::vector<HWND> frames;
  Windows().ForEach([&](WindowEntry& window) {
    if (window.kind == Kind::Frame) frames.push_back(window.handle);
  });
  for (HWND frame : frames) Sink().MenuChosen(frame, SC_CLOSE);
  if (frames.empty()) WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
}

// Every client draws its picture afresh, as after a resize.
void RedrawOnSignal() {
  std::vector<HWND> clients;
  Windows().ForEach([&](WindowEntry& window) {
    if (window.kind == Kind::Client) clients.push_back(window.handle);
  });
  for (HWND client : clients) WinInvalidateRect(client, nullptr, FALSE);
}

}  // namespace

void PresentChanged() {
  Windows().ForEach([](WindowEntry& window) {
    if (window.kind != Kind::Client || !window.pels) return;
    if (!window.pels->TakeChanged()) return;
    WindowEntry* frame = Windows().Find(window.frame);
    if (frame != nullptr && frame->view) frame->view->Present();
  });
}

bool NextMessage(QMSG& message, ULONG waitingBox) {
  for (;;) {
    if (TakeTerminationRequest()) CloseOnSignal();
    if (TakeResetRequest()) RedrawOnSignal();
    // Checked before the queue, so messages still posted when the box closes stay there for the
    // loop outside.
    if (waitingBox != 0 && !MessageBoxOpen(waitingBox)) return false;
    if (Queue().Take(message)) return true;
    // WM_PAINT is made here rather than queued: the window's invalid flag stands for it until
    // WinBeginPaint clears it, so several invalidations give one painting.
    if (HWND invalid = Windows().FirstInvalid()) {
      message = QMSG{invalid, WM_PAINT, nullptr, nullptr, 0, {0, 0}};
      return true;
    }
    PresentChanged();
    CurrentDriver().WaitForEvents(Sink());
  }
}

}  // namespace platform::window

using namespace platform::window;

BOOL WinGetMsg(HAB /*anchor*/, QMSG* message, HWND /*filterWindow*/, ULONG /*filterFirst*/,
               ULONG /*filterLast*/) {
  if (message == nullptr) return FALSE;
  NextMessage(*message, 0);
  // WM_QUIT is still handed over in *message.
  return message->msg != WM_QUIT;
}

MRESULT WinDispatchMsg(HAB /*anchor*/, QMSG* message) {
  if (message == nullptr) return nullptr;
  return WinSendMsg(message->hwnd, message->msg, message->mp1, message->mp2);
}
