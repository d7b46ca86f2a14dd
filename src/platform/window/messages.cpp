// The message queue and sending: what every window procedure may call.
#include "window/system_requests.h"
#include "window/window_table.h"

using namespace platform::window;

HAB WinInitialize(ULONG /*options*/) {
  CatchTerminationSignals();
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
  if (!Queue().Post(QMSG{window, msg, mp1, mp2, 0, {0, 0}})) return FALSE;
  // The loop may be asleep in the driver's WaitForEvents with the queue empty; without the wake-up
  // the message would lie there until some other event.
  CurrentDriver().Wake();
  return TRUE;
}

MRESULT WinSendMsg(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Runs the procedure at once, inside the call and ahead of posted messages. A missing window
  // answers null, just as a procedure may.
  WindowEntry* target = Windows().Find(window);
  if (target == nullptr || target->procedure == nullptr) return nullptr;
  return target->procedure(window, msg, mp1, mp2);
}
