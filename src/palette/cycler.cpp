/*
 * Turns the ring in place, so that each tick starts from the table the last one left.
 */
#include "palette/cycler.h"

#include <cstring>

#include "app/shared.h"
#include "palette/color_ring.h"
#include "platform/graphics.h"
#include "platform/kernel.h"

void CyclePaletteStep(void) {
  ULONG wrapped[RING_STEP];

  DosRequestMutexSem(drawMutex, SEM_INDEFINITE_WAIT);
  memcpy(wrapped, colorTable, sizeof wrapped);
  // The ranges overlap, hence memmove; of 147 entries, 142 move down.
  memmove(colorTable, colorTable + RING_STEP, (colorCount - RING_STEP) * sizeof(ULONG));
  memcpy(colorTable + colorCount - RING_STEP, wrapped, sizeof wrapped);
  GpiAnimatePalette(ringPalette, LCOLF_CONSECRGB, 0, colorCount, colorTable);
  DosReleaseMutexSem(drawMutex);
}

void CyclePaletteThread(ULONG /*parameter*/) {
  for (;;) {
    CyclePaletteStep();
    // Sleeps with the lock released, so that drawing passes can run between ticks.
    DosSleep(CYCLE_TICK_MS);
  }
}
