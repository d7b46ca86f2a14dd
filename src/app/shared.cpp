#include "app/shared.h"

HAB anchorBlock = NULLHANDLE;
HMTX drawMutex = NULLHANDLE;
HDC clientDc = NULLHANDLE;
HPS clientPs = NULLHANDLE;
HPAL ringPalette = NULLHANDLE;
std::atomic<CLIENTSIZE> clientSize{CLIENTSIZE{0, 0}};

// The library's answer alone is not enough: it assumes natural alignment, and a compiler that
// sees a less aligned type calls out to libatomic instead of using one instruction.
static_assert(sizeof(CLIENTSIZE) == 4 && alignof(CLIENTSIZE) == sizeof(CLIENTSIZE));
static_assert(std::atomic<CLIENTSIZE>::is_always_lock_free);
