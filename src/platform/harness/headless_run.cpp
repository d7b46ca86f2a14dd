/*
 * Runs a program on the calling thread against an in-process display while a second thread plays
 * the script. Both work through one Running object, which the exit hook uses to join the script
 * and settle the exit status. The script's waits and time steps go to the program clock.
 */
#include "harness/headless_run.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "harness/program_clock.h"
#include "kernel/exit_hook.h"
#include "platform/kernel.h"

namespace platform::harness {
namespace {

struct Running {
  HeadlessRun run;
  std::thread script;
};

// The one run of this process; the exit hook finds it here.
Running* running = nullptr;

int Finish(int programResult) {
  if (running->script.joinable()) running->script.join();
  return running->run.finish ? running->run.finish(programResult) : programResult;
}

}  // namespace

void RunHeadless(HeadlessRun run, int (*program)()) {
  WatchProgram(run.options.virtualTime);  // the program's main thread is this one
  auto display =
      std::make_unique<driver::HeadlessDriver>(run.options, driver::WaitHooks{GoIdle, WakeIdle});
  driver::HeadlessDriver& screen = *display;
  driver::InstallDriver(std::move(display));
  // Set before the thread starts, as the script and Finish read it; run.options must be used
  // before this move.
  running = new Running{std::move(run), {}};
  kernel::SetExitHook(Finish);
  running->script = std::thread([&screen] {
    if (running->run.script) running->run.script(screen);
  });
  const int result = program();
  DosExit(EXIT_PROCESS, static_cast<ULONG>(result));
}

bool WaitIdle(std::chrono::milliseconds timeout) {
  return WaitUntilQuiet(timeout);
}

bool AdvanceTime(ULONG steps, ULONG milliseconds, std::chrono::milliseconds timeout) {
  for (ULONG i = 0; i < steps; ++i) {
    // With virtual time, 3 steps of 10 let a thread looping on a sleep of 10 wake three times; one
    // step of 30 would wake it once.
    if (!AdvanceClock(milliseconds, timeout)) return false;
  }
  return true;
}

}  // namespace platform::harness
