// The frame's own system-menu commands: what a driver reports of its frame's controls
// (EventSink::MenuChosen) and what the window services ask it to carry out
// (FrameView::FrameCommand). SC_SYSMENU, the system menu's one item, is the program's to name
// and lives with the public window services.
#pragma once

#include <initializer_list>

#include "platform/types.h"

inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_RESTORE = 0x8008;

namespace platform::driver {

// Whether a system-menu command is one of the frame's own rather than the client's.
constexpr bool IsFrameCommand(USHORT command) {
  for (USHORT own : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}) {
    if (command == own) return true;
  }
  return false;
}

}  // namespace platform::driver
