#include "window/message_loop.h"

#include "window/event_sink.h"
#include "window/message_box_state.h"
#include "window/window_table.h"

namespace platform::window {

Diagnostics& Counters() {
  static auto& counters = *new Diagnostics;
  return counters;
}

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
      ++Counters().paintsMade;
      return true;
    }
    PresentChanged();
    Display().WaitForEvents(Sink());
  }
}

}  // namespace platform::window

using namespace platform::window;

HAB WinInitialize(ULONG /*options*/) {
  return 1;
}
BOOL WinTerminate(HAB anchor) {
  return anchor == 1;
}

HMQ WinCreateMsgQueue(HAB anchor, LONG /*queueSize*/) {
  return anchor == 1 ? 1 : NULLHANDLE;
}

BOOL WinDestroyMsgQueue(HMQ queue) {
  if (queue != 1) return FALSE;
  Queue().Clear();
  return TRUE;
}

BOOL WinPostMsg(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Queue().Post(QMSG{window, msg, mp1, mp2, 0, {0, 0}});
  Display().Wake();
  return TRUE;
}

MRESULT WinSendMsg(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* target = Windows().Find(window);
  if (target == nullptr || target->procedure == nullptr) return nullptr;
  return target->procedure(window, msg, mp1, mp2);
}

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
