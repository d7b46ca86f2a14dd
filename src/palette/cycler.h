// The palette cycler: rotates the colour ring into the palette fifty times a second.
#pragma once

#include "platform/types.h"

inline constexpr LONG RING_STEP = 5;
inline constexpr ULONG CYCLE_TICK_MS = 20;

// One tick: under drawMutex, rotate the ring left by RING_STEP and animate the palette with it.
void CyclePaletteStep(void);

// Thread body; the parameter is ignored. Never returns.
void CyclePaletteThread(ULONG parameter);
