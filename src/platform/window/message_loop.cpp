#include "window/message_loop.h"

#include "window/event_sink.h"
#include "window/message_box_state.h"
#include "window/window_table.h"

namespace platform::window {

void PresentChanged() {
  Windows().ForEach([](Window& window) {
    if (window.kind != Kind::Client || !window.clientView) return;
    if (!window.clientView->TakeChanged()) return;
    Window* frame = Windows().Find(window.frame);
    if (frame != nullptr && frame->view) frame->view->Present();
  });
}

bool NextMessage(QMSG& message, ULONG waitingBox) {
  for (;;) {
    if (waitingBox != 0 && !MessageBoxOpen(waitingBox)) return false;
    if (Queue().Take(message)) return true;
    if (HWND invalid = Windows().FirstInvalid()) {
      message = QMSG{invalid, WM_PAINT, nullptr, nullptr, 0, {0, 0}};
      return true;
    }
    PresentChanged();
    Display().WaitForEvents(Sink());
  }
}

}  // namespace platform::window

using namespace platform::window;

BOOL WinGetMsg(HAB /*anchor*/, QMSG* message, HWND /*filterWindow*/, ULONG /*filterFirst*/,
               ULONG /*filterLast*/) {
  if (message == nullptr) return FALSE;
  NextMessage(*message, 0);
  return message->msg != WM_QUIT;
}

MRESULT WinDispatchMsg(HAB /*anchor*/, QMSG* message) {
  if (message == nullptr) return nullptr;
  return WinSendMsg(message->hwnd, message->msg, message->mp1, message->mp2);
}
