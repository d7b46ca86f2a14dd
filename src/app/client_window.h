// The client window procedure: resources at creation, a drawing pass on every paint, the size,
// the palette, the About box and the release of it all at destruction.
#pragma once

#include "platform/window.h"

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
