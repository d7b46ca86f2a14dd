#include "app/shared.h"

HAB anchorBlock = NULLHANDLE;
HMTX drawMutex = NULLHANDLE;
HDC clientDc = NULLHANDLE;
HPS clientPs = NULLHANDLE;
HPAL ringPalette = NULLHANDLE;
std::atomic<CLIENTSIZE> clientSize{CLIENTSIZE{0, 0}};

static_assert(std::atomic<CLIENTSIZE>::is_always_lock_free);
