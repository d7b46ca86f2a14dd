// What the window services say about frames beyond what the program calls: the client's id and
// where a command came from. The frame's own commands are the drivers' too (driver/driver.h).
#pragma once

#include "driver/driver.h"
#include "platform/window.h"

inline constexpr USHORT FID_CLIENT = 0x8008;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
// A menu item's attribute: greyed, it cannot be chosen.
inline constexpr USHORT MIA_DISABLED = 0x4000;

// Where a WM_COMMAND or WM_SYSCOMMAND came from: the low half of mp2.
inline constexpr USHORT CMDSRC_MENU = 0x0002;

namespace platform::window {

// Whether a system-menu command is one of the frame's own rather than the client's.
constexpr bool IsFrameCommand(USHORT command) {
  for (USHORT own : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}) {
    if (command == own) return true;
  }
  return false;
}

}  // namespace platform::window
