#include "common/processors.h"

#include <sched.h>

#include <algorithm>

namespace platform {

unsigned UsableProcessors() {
#ifdef __EMSCRIPTEN__
  // The web build's threads take turns on the page's one thread: one processor for any work.
  return 1;
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
}

}  // namespace platform
