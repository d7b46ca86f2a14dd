/*
 * Draws the figure back to front, squares first and waves over them, holding drawMutex throughout
 * so that passes and palette ticks take turns.
 */
#include "figure/drawing_pass.h"

#include "app/shared.h"
#include "figure/ribbons.h"
#include "figure/squares.h"
#include "platform/kernel.h"

void DrawFigureThread(ULONG /*parameter*/) {
  DosRequestMutexSem(drawMutex, SEM_INDEFINITE_WAIT);

  // Read after the wait, so that a queued pass uses the newest size.
  CLIENTSIZE size = clientSize.load();
  LONG W = size.clientCx;
  LONG H = size.clientCy;
  LONG m = W < H ? W : H;
  LONG M = W < H ? H : W;

  DrawSquaresReverse(clientPs, W / 2, H / 2, M);
  DrawSquaresReverse(clientPs, W / 5, H / 5, m / 5);
  DrawSquaresForward(clientPs, W - W / 5, H / 5, m / 5);
  DrawSquaresReverse(clientPs, W - W / 5, H - H / 5, m / 5);
  DrawSquaresForward(clientPs, W / 5, H - H / 5, m / 5);
  DrawRibbon(clientPs, W, H);
  DrawBand(clientPs, W, H);

  DosReleaseMutexSem(drawMutex);
}
