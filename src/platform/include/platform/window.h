// Window services: anchor block and queue, classes, the standard frame, its system menu,
// messages, painting, palette realization and message boxes. Main thread only, except
// WinPostMsg, which any thread may call.
#pragma once

#include "platform/types.h"

inline constexpr HWND HWND_DESKTOP = 1;

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB anchor);
HMQ WinCreateMsgQueue(HAB anchor, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ queue);

// The desktop's presentation space, for querying the display's device.
HPS WinGetPS(HWND window);
BOOL WinReleasePS(HPS ps);

using PFNWP = MRESULT (*)(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);

// Class style: every change of the client's size invalidates all of it.
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004;
BOOL WinRegisterClass(HAB anchor, PCSZ className, PFNWP windowProc, ULONG classStyle,
                      ULONG windowDataBytes);

inline constexpr ULONG WS_VISIBLE = 0x80000000;

// Frame creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;

// Creates a frame with a client of the class; the client gets WM_CREATE inside this call.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, ULONG resourceModule, ULONG resourceId,
                        HWND* client);
BOOL WinDestroyWindow(HWND window);

// The device context on which the window's pels are shown.
HDC WinOpenWindowDC(HWND window);

inline constexpr USHORT FID_SYSMENU = 0x8002;
HWND WinWindowFromID(HWND parent, ULONG id);

// Menus.
struct MENUITEM {
  SHORT iPosition;
  USHORT afStyle;
  USHORT afAttribute;
  USHORT id;
  HWND hwndSubMenu;
  ULONG hItem;
};
inline constexpr SHORT MIT_END = -1;
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
// mp1: the MENUITEM; mp2: the item's text. Returns the item's position, or MIT_ERROR.
inline constexpr ULONG MM_INSERTITEM = 0x0180;
// mp1: MPFROM2SHORT(id, search submenus); mp2: the MENUITEM to fill. Returns TRUE when found.
inline constexpr ULONG MM_QUERYITEM = 0x0182;
inline constexpr LONG MIT_ERROR = -1;

// The system menu's one item, which holds its pull-down.
inline constexpr USHORT SC_SYSMENU = 0x8007;

// Messages.
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
inline constexpr ULONG WM_REALIZEPALETTE = 0x005E;

struct QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
};

// FALSE when the message taken is WM_QUIT. WM_PAINT is made when the queue is empty and a
// window is invalid.
BOOL WinGetMsg(HAB anchor, QMSG* message, HWND filterWindow, ULONG filterFirst, ULONG filterLast);
MRESULT WinDispatchMsg(HAB anchor, QMSG* message);
BOOL WinPostMsg(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);

// Painting: the bracket validates the window; ps, when given, is returned.
HPS WinBeginPaint(HWND window, HPS ps, RECTL* updateRect);
BOOL WinEndPaint(HPS ps);
BOOL WinInvalidateRect(HWND window, RECTL* rect, BOOL includeChildren);

// Maps the palette selected into ps onto the device for the window. Returns the number of the
// device's colours that changed.
LONG WinRealizePalette(HWND window, HPS ps, ULONG* count);

// A modal box with an OK button (style 0). The application's messages keep flowing while it is
// open. Returns MBID_OK, or MBID_ERROR when a WM_QUIT took the box away unanswered (the WM_QUIT
// stays on the queue).
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_ERROR = 0xFFFF;
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG windowId, ULONG style);
