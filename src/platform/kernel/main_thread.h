// Where a program's main() hands over to its own code. A kernel whose threads are the system's
// runs it on the calling thread and returns its result; the cooperative kernel of the web makes
// it the first of its threads and returns to the browser at once (the process then ends only by
// DosExit, or when that first thread returns: exit status its result).
#pragma once

namespace platform::kernel {

int RunMainThread(int (*body)());

}  // namespace platform::kernel
