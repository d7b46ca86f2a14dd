// Menus: the system menu and its pull-down, as the frame builds them and the program extends them.
#pragma once

#include <vector>

#include "driver/driver.h"
#include "platform/window.h"

namespace platform::window {

// Creates the frame's system menu, whose one item SC_SYSMENU holds the pull-down with the
// frame's own commands. Returns the system menu; *pullDown receives the pull-down.
HWND CreateSystemMenu(HWND frame, HWND* pullDown);

std::vector<driver::MenuEntry> MenuEntries(HWND menu);

// Greys the frame's own items of a system menu's pull-down that do not apply to a frame shown so
// (MIA_DISABLED), and ungreys the others.
void GreyFrameItems(HWND pullDown, driver::FrameState state);

}  // namespace platform::window
