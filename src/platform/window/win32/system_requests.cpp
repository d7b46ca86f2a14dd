#include "window/system_requests.h"

#include <windows.h>

#include <atomic>

#include "common/message_line.h"
#include "window/main_loop_wake.h"

namespace platform::window {
namespace {

std::atomic<bool> requested{false};

// The system calls this on a thread of its own, where waking the driver is safe.
BOOL WINAPI OnControlEvent(DWORD event) {
  requested = true;
  WakeMainLoop();
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process as soon as this returns: the orderly close ends it first
      // (DosExit), within the seconds the system grants.
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return TRUE;
  }
}

}  // namespace

void CatchTerminationSignals() {
  static bool installed = false;
  if (installed) return;
  if (!SetConsoleCtrlHandler(OnControlEvent, TRUE)) {
    WriteMessageLine("cannot watch for the console's control events");
    return;
  }
  installed = true;
}

void CatchResetSignal() {}

bool TakeResetRequest() {
  return false;
}

bool TakeTerminationRequest() {
  return requested.exchange(false);
}

void EndByClosingSignal() {}

}  // namespace platform::window
