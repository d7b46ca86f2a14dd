// SIGTERM, SIGINT and SIGHUP close the program as the user closing its windows does, whenever
// they come: the handler only notes the signal and wakes the main loop, which closes at its next
// turn.
#pragma once

namespace platform::window {

// Once, from the main thread, before the program's loop runs.
void CatchTerminationSignals();
// Main thread: whether a signal came since the last call.
bool TakeTerminationRequest();

}  // namespace platform::window
