/*
 * Counts the processors in the calling thread's affinity mask, and answers 1 when it cannot be
 * read.
 */
#include "common/processors.h"

#include <sched.h>

#include <algorithm>

namespace platform {

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace platform
