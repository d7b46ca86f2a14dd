// DosExit on the cooperative kernel ends the process with its code while other threads are
// still due to run, and nothing of them runs afterwards.
#include <cstdio>

#include "kernel/main_thread.h"
#include "platform/kernel.h"

namespace {

void Busy(ULONG) {
  for (;;) {
    std::puts("busy");
    DosSleep(1);
  }
}

int Main() {
  DosCreateThread(nullptr, Busy, 0, 0, 8192);
  DosSleep(5);
  std::puts("ending");
  DosExit(EXIT_PROCESS, 7);
}

}  // namespace

int main() {
  return platform::kernel::RunMainThread(Main);
}
