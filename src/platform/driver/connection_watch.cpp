#include "driver/connection_watch.h"

#include <poll.h>

#include <cerrno>

#include "driver/display_lost.h"

namespace platform::driver {
namespace {

// Waits for any of fds; the poll's count, or -1 on a failure other than a signal. timeout in ms,
// -1 for none (a signal restarts the whole wait; that only lengthens the grace).
int Await(pollfd* fds, nfds_t count, int timeout) {
  for (;;) {
    const int ready = poll(fds, count, timeout);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

}  // namespace

ConnectionWatch::ConnectionWatch(int fd) : fatal_(fd), thread_([this, fd] { Watch(fd); }) {}

ConnectionWatch::~ConnectionWatch() {
  stop_.Wake();
  thread_.join();
}

void ConnectionWatch::Watch(int fd) {
  // Only the hang-up is asked for (POLLHUP and POLLERR come unasked): what the server sends is
  // the main thread's to read, and must not wake this one.
  pollfd fds[] = {{stop_.fd(), POLLIN, 0}, {fd, POLLRDHUP, 0}};
  if (Await(fds, 2, -1) <= 0 || fds[0].revents != 0) return;
  // A socket closed under the watch is its owner's mistake, not a lost display.
  if ((fds[1].revents & POLLNVAL) != 0) return;
  if (Await(fds, 1, kGraceMilliseconds) > 0) return;
  EndDisplayLost();
}

}  // namespace platform::driver
