/*
 * Holds one process-wide hook; RunExitHook loads it once, so the pointer tested is the pointer
 * called.
 */
#include "kernel/exit_hook.h"

#include <atomic>

namespace platform::kernel {
namespace {
std::atomic<ExitHook> hook{nullptr};
}

void SetExitHook(ExitHook newHook) {
  hook = newHook;
}

int RunExitHook(int resultCode) {
  ExitHook current = hook.load();
  return current != nullptr ? current(resultCode) : resultCode;
}

}  // namespace platform::kernel
