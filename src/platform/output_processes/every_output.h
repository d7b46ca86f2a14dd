// The parent of the Wayland layers (the display hack's --overlay and --background): one process
// of the program's for each output, since the program has one window and state of its own for
// the whole process. It follows the outputs (a process for each one plugged in, none left for
// one unplugged), ends them all at the first input any of them reports or at SIGTERM, SIGINT or
// SIGHUP, and leaves none behind (output_process.h).
#pragma once

#include <string>
#include <vector>

namespace platform::output_processes {

struct EveryOutputRun {
  std::vector<std::string> args;  // the program's own command line, its name first
  std::string only;               // one output's name, or empty for every output
  bool endsOnInput = true;        // --overlay
};

// Runs until the end and returns the process's status: 0 at an output's input, 2 when the
// session cannot have layers (one line on stderr), 3 when the compositor went, wherever in the
// start-up; a signal ends the process by that signal once every output's process has gone. An
// output's process killed (by the OOM killer, a crash) starts again, a few times a minute
// (restart_budget.h), then that output is given up with one line; one that fails and ends by
// itself ends the others too, with one line and status 2. What the outputs' processes write on
// stderr goes through it, each line once.
int RunOnEveryOutput(const EveryOutputRun& run);

}  // namespace platform::output_processes
