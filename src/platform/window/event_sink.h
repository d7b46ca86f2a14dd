// Turns what a display driver reports into the program's messages.
#pragma once

#include "driver/driver.h"

namespace platform::window {

driver::EventSink& Sink();

// Gives the client of a frame a new size: WM_SIZE, and with CS_SIZEREDRAW the whole client
// invalid and its background erased when the client asks for it.
void SizeClient(HWND frame, LONG width, LONG height);

}  // namespace platform::window
