// Runs the program on the headless display with a script playing the user, in this process.
#pragma once

#include <chrono>
#include <functional>

#include "driver/headless/headless_driver.h"

namespace platform::harness {

struct HeadlessRun {
  driver::HeadlessOptions options;
  // Runs on a thread of its own while the program runs on the calling thread.
  std::function<void(driver::HeadlessDriver&)> script;
  // Runs once the program ended and the script returned; gives the process's exit status.
  std::function<int(int programResult)> finish;
};

// Never returns: the process ends when the program does.
[[noreturn]] void RunHeadless(HeadlessRun run, int (*program)());

// For scripts: wait until every thread of the program waits; false after the timeout.
bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(60));
// Advances virtual time by ticks x milliseconds, one step at a time, each followed by WaitIdle.
bool AdvanceTime(ULONG steps, ULONG milliseconds,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace platform::harness
