// The loop under WinGetMsg and under a message box: posted messages first, then WM_PAINT for an
// invalid window, otherwise present what changed and wait for the display.
#pragma once

#include "platform/window.h"

namespace platform::window {

// Takes the next message. With a box given, returns false instead as soon as that box is closed.
bool NextMessage(QMSG& message, ULONG waitingBox);

// Shows every client whose pels or colours changed.
void PresentChanged();

}  // namespace platform::window
