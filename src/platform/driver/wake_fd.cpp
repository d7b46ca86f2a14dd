#include "driver/wake_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform::driver {

WakeFd::WakeFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeFd::~WakeFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeFd::Wake() {
  const std::uint64_t one = 1;
  // A full counter means a wake-up is pending anyway.
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

void WakeFd::Drain() {
  std::uint64_t count;
  [[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count);
}

}  // namespace platform::driver
