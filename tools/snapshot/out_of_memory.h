// The last resort for an allocation that fails outside the job's own error handling (on one of
// the program's threads, say), or a thread that cannot get its stack: the one line, the unfinished
// file removed and status 2, where the uncaught exception would abort.
#pragma once

#include <string>

namespace snapshot::out_of_memory {

// Once, before the program starts: message is the text of the line (platform::WriteMessageLine).
void Install(const std::string& message);

}  // namespace snapshot::out_of_memory
