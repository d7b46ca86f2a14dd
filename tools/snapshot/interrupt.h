// SIGINT, SIGTERM and SIGHUP remove the temporary file being written, if any, end the progress
// line shown, if any, and then end the process by the same signal, so that its parent sees the
// conventional status (128 + signal).
#pragma once

#include <signal.h>

namespace snapshot::interrupt {

// Once, before anything is written and before the program starts. A signal the tool was started
// with ignored stays ignored. SIGXFSZ is ignored: a write past the file size limit then fails
// with its reason, as every other failed write.
void Install();
// The file name in directory (a descriptor) that a signal must remove; name at most 255 bytes.
// Call with the signals blocked (see Blocked), so that none comes between creating and arming.
void Arm(int directory, const char* name);
void Disarm();
// Removes the armed file now, if any: for the last words of a process that cannot go on.
// Async-signal-safe.
void RemoveArmed();

// Holds the three signals back in this thread while it lives.
class Blocked {
 public:
  Blocked();
  ~Blocked();
  Blocked(const Blocked&) = delete;
  Blocked& operator=(const Blocked&) = delete;

 private:
  sigset_t before_;
};

}  // namespace snapshot::interrupt
