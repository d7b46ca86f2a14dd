// POSIX only. Descriptors 0, 1 and 2 open before a program opens anything: a launcher or a cron
// job may start it with some of them closed, and the first file or socket it then opened would
// take their number, so that a message meant for standard error went into a picture or a
// display connection.
#pragma once

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, in the mode opposite to the
// stream's use (standard input for writing, the others for reading), so that any use of it fails
// plainly rather than vanishing. Call it first thing in main, before anything opens a
// descriptor; it does nothing where all three are open. Ends the process with status 127 when
// even /dev/null cannot be opened.
void KeepStandardDescriptorsOpen();

}  // namespace platform
