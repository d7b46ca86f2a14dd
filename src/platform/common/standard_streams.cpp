#include "common/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void KeepStandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number, and so this one, since those below it are open by now.
    const int null = open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (null < 0) _exit(127);
    if (null != fd && (dup2(null, fd) != fd || close(null) != 0)) _exit(127);
  }
}

}  // namespace platform
