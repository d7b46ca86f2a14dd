// The loop under WinGetMsg and under a message box: posted messages first, then WM_PAINT for an
// invalid window, otherwise present what changed and wait for the display.
#pragma once

#include <atomic>

#include "platform/window.h"

namespace platform::window {

// Takes the next message. With a box given, returns false instead as soon as that box is closed.
bool NextMessage(QMSG& message, ULONG waitingBox);

// Shows every client whose pels or colours changed.
void PresentChanged();

// Counters for hosts that check what the program did.
struct Diagnostics {
  std::atomic<ULONG> paintsMade{0};
  std::atomic<ULONG> realizations{0};
};
Diagnostics& Counters();

}  // namespace platform::window
