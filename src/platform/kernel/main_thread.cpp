/*
 * Runs body directly on the calling thread and returns its result.
 */
#include "kernel/main_thread.h"

namespace platform::kernel {

int RunMainThread(int (*body)()) {
  return body();
}

}  // namespace platform::kernel
