// What the window services say about windows beyond what the program calls: the client's id, a
// submenu item's style, a greyed item's attribute and where a command came from. The frame's
// commands are in driver/frame_commands.h, as the drivers report and carry them out.
#pragma once

#include "platform/window.h"

inline constexpr USHORT FID_CLIENT = 0x8008;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
// A menu item's attribute: greyed, it cannot be chosen.
inline constexpr USHORT MIA_DISABLED = 0x4000;

// Where a WM_COMMAND or WM_SYSCOMMAND came from: the low half of mp2.
inline constexpr USHORT CMDSRC_MENU = 0x0002;
