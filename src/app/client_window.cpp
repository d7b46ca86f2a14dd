/*
 * Sets up the palette, the presentation space and the cycler thread when the window is created,
 * and gives each paint a drawing thread of its own so that long drawing stays off the message
 * loop. Sizes reach those threads through the atomic clientSize. Both kinds of thread take
 * drawMutex, which must therefore exist before the window does.
 */
#include "app/client_window.h"

#include "app/shared.h"
#include "figure/drawing_pass.h"
#include "palette/color_ring.h"
#include "palette/cycler.h"
#include "platform/graphics.h"
#include "platform/kernel.h"

static BOOL firstPaint = TRUE;

static void ShowAboutBox(HWND hwnd) {
  WinMessageBox(hwnd, hwnd, "Huewhirl: nested squares and waves, set flowing by palette animation.",
                "Winter 2026", 0, 0);
}

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  TID threadId;
  ULONG count;

  switch (msg & 0xFFFF) {
    case WM_CREATE: {
      SIZEL pageSize = {0, 0};

      clientDc = WinOpenWindowDC(hwnd);
      clientPs = GpiCreatePS(anchorBlock, clientDc, &pageSize, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
      colorCount = BuildColorRing(colorTable);
      ringPalette = GpiCreatePalette(anchorBlock, 0, LCOLF_CONSECRGB, colorCount, colorTable);
      GpiSelectPalette(clientPs, ringPalette);
      // Last, because a tick needs ringPalette and at least RING_STEP entries in colorCount.
      DosCreateThread(&threadId, CyclePaletteThread, 0, 0, THREAD_STACK);
      return 0;
    }

    case WM_DESTROY:
      // Wait for the running pass or tick and never give the lock back: no thread can touch the
      // palette or the presentation space once they are released, and the process ends soon.
      DosRequestMutexSem(drawMutex, SEM_INDEFINITE_WAIT);
      // Deselected first, so that the space no longer uses the palette when it is deleted.
      GpiSelectPalette(clientPs, NULLHANDLE);
      GpiDeletePalette(ringPalette);
      GpiDestroyPS(clientPs);
      return 0;

    case WM_SIZE:
      clientSize.store(CLIENTSIZE{SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)});
      return 0;

    case WM_COMMAND:
    case WM_SYSCOMMAND:
      if (SHORT1FROMMP(mp1) == IDM_ABOUT) ShowAboutBox(hwnd);
      // Commands go on to the default procedure too, which carries out close, move and size.
      return WinDefWindowProc(hwnd, msg, mp1, mp2);

    case WM_PAINT:
      WinBeginPaint(hwnd, clientPs, NULL);
      if (firstPaint) {
        count = colorCount;
        WinRealizePalette(hwnd, clientPs, &count);
        firstPaint = FALSE;
      }
      WinEndPaint(clientPs);
      // Passes from quick repaints queue on drawMutex.
      DosCreateThread(&threadId, DrawFigureThread, 0, 0, THREAD_STACK);
      return 0;

    case WM_ERASEBACKGROUND:
      return MRFROMLONG(TRUE);

    case WM_REALIZEPALETTE:
      count = colorCount;
      // A nonzero result means that colours were remapped, so the figure is drawn again.
      if (WinRealizePalette(hwnd, clientPs, &count) != 0) WinInvalidateRect(hwnd, NULL, FALSE);
      return 0;

    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}
