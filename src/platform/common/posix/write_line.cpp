/*
 * Gathers name, separator, text and newline into one writev call from stack storage, and goes on
 * from where a short write stopped. A signal's interruption is retried, other failures end the
 * line silently, and errno is left as it was found.
 */
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "common/message_line.h"

namespace platform {

void WriteMessageLine(std::string_view text) {
  const int saved = errno;
  const std::string_view name = program_invocation_short_name;
  iovec parts[] = {{const_cast<char*>(name.data()), name.size()},
                   {const_cast<char*>(": "), 2},
                   {const_cast<char*>(text.data()), text.size()},
                   {const_cast<char*>("\n"), 1}};
  std::size_t left = 0;
  for (const iovec& part : parts) left += part.iov_len;
  // One write, so that lines of two processes on one terminal do not mix; the rest if it was cut.
  iovec* next = parts;
  int count = 4;
  while (left > 0) {
    const ssize_t put = writev(STDERR_FILENO, next, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    left -= static_cast<std::size_t>(put);
    // Steps past what went out: with the name "abc", 4 bytes written use up the first part and
    // leave the space of the second.
    for (auto done = static_cast<std::size_t>(put); done > 0 && count > 0;) {
      const std::size_t step = done < next->iov_len ? done : next->iov_len;
      next->iov_base = static_cast<char*>(next->iov_base) + step;
      next->iov_len -= step;
      done -= step;
      if (next->iov_len == 0) {
        ++next;
        --count;
      }
    }
  }
  errno = saved;
}

}  // namespace platform
