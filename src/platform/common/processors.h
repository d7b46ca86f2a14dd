// How many processors this process may run on: what work shared among threads can use.
#pragma once

namespace platform {

// The processors in this process's affinity (taskset, a control group's cpuset), at least 1.
unsigned UsableProcessors();

}  // namespace platform
