/*
 * Counts the set bits of the process's affinity mask, so 0b1011 gives 3; a failed query or empty
 * mask gives 1.
 */
#include "common/processors.h"

#include <windows.h>

#include <bitset>

namespace platform {

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  const auto count = std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace platform
