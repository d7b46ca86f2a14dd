// Whether a picture fits in the memory this process may still take, asked before the program
// starts: a refusal then is one line, where running out later would meet the kernel's OOM killer.
#pragma once

#include <cstdint>
#include <string>

#include "options.h"

namespace snapshot {

// What the tool and the program need at most for the picture: the program's index surface, one
// byte a pel, plus the encoder's own; keepCompressed: a GIF whose file cannot be read back keeps
// its compressed indices in memory, counted at their largest.
std::uint64_t MemoryNeeded(const Options& options, bool keepCompressed);

// "cannot allocate a WxH picture: it needs N bytes of memory"
std::string CannotAllocate(const Options& options, std::uint64_t needed);

// Empty when needed fits in the address-space and data limits, the control group's memory limit
// and the memory available; else the line saying which of them it does not fit.
std::string CheckMemory(const Options& options, std::uint64_t needed);

}  // namespace snapshot
