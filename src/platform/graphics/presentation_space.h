// Presentation spaces: what the window layer and the readback need beyond the public calls.
#pragma once

#include "platform/types.h"

namespace platform::graphics {

// Buffered drawing reaches the surface at the drawing thread's next sync point; this makes it
// reach it now.
void FlushPresentationSpace(HPS ps);
// The palette selected into the space, or NULLHANDLE.
HPAL SelectedPalette(HPS ps);

// The same for every presentation space drawing on the device.
void FlushDevice(HDC device);

}  // namespace platform::graphics
