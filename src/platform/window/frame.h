// Frame windows beyond what the program calls.
#pragma once

#include "platform/window.h"

namespace platform::window {

// Gives the client of a frame a new size: WM_SIZE, and with CS_SIZEREDRAW the whole client
// invalid and its background erased when the client asks for it.
void SizeClient(HWND frame, LONG width, LONG height);

}  // namespace platform::window
