/*
 * Runs the program on the main thread from the display check to the end of the process. Once the
 * palette capability is confirmed, it creates drawMutex and then the frame, whose client sets up
 * its resources and starts the cycler from WM_CREATE. The message loop feeds ClientWndProc until
 * the program quits, and destroying the frame releases those resources.
 */
#include "app/startup.h"

#include "app/client_window.h"
#include "app/shared.h"
#include "platform/graphics.h"
#include "platform/kernel.h"
#include "platform/window.h"

static LONG paletteCaps;

// Adds a separator and "About..." at the end of the frame's system menu.
static void AddAboutItem(HWND frame) {
  MENUITEM menuItem = {0, 0, 0, 0, NULLHANDLE, 0};
  HWND sysMenu = WinWindowFromID(frame, FID_SYSMENU);
  HWND pullDown;

  // Fills menuItem from the system menu's own entry, whose submenu is the pull-down that takes the
  // new items.
  WinSendMsg(sysMenu, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), MPFROMP(&menuItem));
  pullDown = menuItem.hwndSubMenu;

  menuItem.iPosition = MIT_END;
  menuItem.afStyle = MIS_SEPARATOR;
  menuItem.afAttribute = 0;
  menuItem.id = 0xFFFF;
  menuItem.hwndSubMenu = NULLHANDLE;
  menuItem.hItem = 0;
  WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(&menuItem), NULL);

  menuItem.afStyle = MIS_TEXT;
  menuItem.id = IDM_ABOUT;
  WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(&menuItem), MPFROMP("About..."));
}

int HuewhirlMain(void) {
  HPS desktopPs;
  HMQ queue;
  HWND frame;
  HWND client;
  QMSG queueMessage;
  ULONG frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                     FCF_SHELLPOSITION | FCF_TASKLIST;

  desktopPs = WinGetPS(HWND_DESKTOP);
  DevQueryCaps(GpiQueryDevice(desktopPs), CAPS_ADDITIONAL_GRAPHICS, 1, &paletteCaps);
  paletteCaps &= CAPS_PALETTE_MANAGER;
  WinReleasePS(desktopPs);

  anchorBlock = WinInitialize(0);
  queue = WinCreateMsgQueue(anchorBlock, 0);
  WinRegisterClass(anchorBlock, "Huewhirl", ClientWndProc, CS_SIZEREDRAW, 0);

  if (paletteCaps == 0) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP,
                  "The program cycles the palette.  You have no Palette, pff...", "Huewhirl", 0, 0);
    return 0;
  }

  // Before the window, because the cycler thread started at its creation locks this at once.
  DosCreateMutexSem(NULL, &drawMutex, DC_SEM_SHARED, FALSE);

  frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &frameFlags, "Huewhirl",
                             "Huewhirl - by the Huewhirl team", 0, NULLHANDLE, 0, &client);
  AddAboutItem(frame);

  while (WinGetMsg(anchorBlock, &queueMessage, NULLHANDLE, 0, 0)) {
    WinDispatchMsg(anchorBlock, &queueMessage);
  }

  WinDestroyWindow(frame);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchorBlock);
  // Ends the other threads too: the cycler never returns, and WM_DESTROY has left drawMutex
  // locked.
  DosExit(EXIT_PROCESS, 1);
}
