// What the window services and the drivers say about frames beyond what the program calls: the
// frame's own system-menu commands, the client's id and where a command came from.
#pragma once

#include "platform/window.h"

inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_RESTORE = 0x8008;

inline constexpr USHORT FID_CLIENT = 0x8008;
inline constexpr USHORT MIS_SUBMENU = 0x0010;

// Where a WM_COMMAND or WM_SYSCOMMAND came from: the low half of mp2.
inline constexpr USHORT CMDSRC_MENU = 0x0002;
