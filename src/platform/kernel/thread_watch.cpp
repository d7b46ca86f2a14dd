/*
 * Holds the one process-wide watch in an atomic pointer; null means nobody watches.
 */
#include "kernel/thread_watch.h"

#include <atomic>

namespace platform::kernel {
namespace {
std::atomic<ThreadWatch*> installed{nullptr};
}  // namespace

void WatchThreads(ThreadWatch* watch) {
  installed = watch;
}

ThreadWatch* WatchingThreads() {
  return installed.load();
}

}  // namespace platform::kernel
