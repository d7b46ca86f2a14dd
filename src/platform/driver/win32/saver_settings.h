// What the screen saver keeps and asks on Windows: its speed under
// HKCU\Software\Huewhirl\Screen Saver (Delay, a DWORD of microseconds, as the Linux hack's
// --delay), the /c dialog that sets it, and the one full-screen instance.
#pragma once

#include "driver/win32/native.h"

namespace platform::driver::win32 {

// The delay stored, or fallback when none is (or one outside minimum..maximum).
long ReadSaverDelay(long minimum, long maximum, long fallback);
bool WriteSaverDelay(long delayUs);

// The settings dialog, modal to owner (or none): a slider from minimum to maximum, in whole
// milliseconds, at current. The delay chosen with OK, or -1 when cancelled.
long RunSaverSettings(NativeWindow owner, long minimum, long maximum, long current);

// False when another full-screen instance runs already: Windows may start /s again while one
// shows (the idle timer), and the second must end at once.
bool FirstFullScreenInstance();

}  // namespace platform::driver::win32
