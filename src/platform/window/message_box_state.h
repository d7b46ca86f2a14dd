// Which message boxes are open; the loop under a box runs until its box closes.
#pragma once

#include "platform/types.h"

namespace platform::window {

ULONG OpenMessageBoxId();
bool MessageBoxOpen(ULONG box);
void CloseMessageBox(ULONG box);

}  // namespace platform::window
