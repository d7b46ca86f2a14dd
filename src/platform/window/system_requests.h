// What the system asks of the program from outside its windows. To end (SIGTERM, SIGINT and
// SIGHUP; on Windows a console's Ctrl+C, Ctrl+Break, close, log-off and shut-down): that closes
// it as the user closing its windows does, whenever it comes; the handler only notes the request
// and wakes the main loop, which closes at its next turn. And, for a display hack, to draw afresh
// (SIGUSR1). One file a system: window/posix/, window/win32/, window/web/.
#pragma once

namespace platform::window {

// Once, from the main thread, before the program's loop runs.
void CatchTerminationSignals();
// Before CatchTerminationSignals, for a display hack: SIGUSR1 (xsecurelock's "reset your
// saver", sent when its prompt closes) draws the figure afresh instead of ending the process.
void CatchResetSignal();  // (none on Windows)
// Main thread: whether a request came since the last call.
bool TakeTerminationRequest();
// Main thread: whether SIGUSR1 came since the last call (CatchResetSignal).
bool TakeResetRequest();
// As the process ends, for a host whose caller tells a stop it asked for by how the process
// ended (a screen saver daemon and its hacks): when a signal closed the program, ends the process
// by that signal's default action; else returns (always on Windows, which has no such ending).
void EndByClosingSignal();

}  // namespace platform::window
