// Painting beyond what the program calls.
#pragma once

#include <atomic>

#include "platform/types.h"

namespace platform::window {

// Counters for hosts that check what the program did.
struct Diagnostics {
  std::atomic<ULONG> realizations{0};  // WinRealizePalette calls
};
Diagnostics& Counters();

}  // namespace platform::window
