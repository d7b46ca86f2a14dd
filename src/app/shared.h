// Handles, sizes and constants that the colour ring, the figure and the shell share.
#pragma once

#include <atomic>

#include "platform/types.h"

inline constexpr USHORT IDM_ABOUT = 2000;
inline constexpr ULONG THREAD_STACK = 20480;

extern HAB anchorBlock;
extern HMTX drawMutex;
extern HDC clientDc;
extern HPS clientPs;
extern HPAL ringPalette;

// The client size in pels, 0 by 0 until the first WM_SIZE. One naturally aligned word, so that a
// pass reading it while the window procedure stores a new one never sees half of each, and every
// compiler loads and stores it with one plain instruction.
struct alignas(4) CLIENTSIZE {
  USHORT clientCx;
  USHORT clientCy;
};
extern std::atomic<CLIENTSIZE> clientSize;
