// The memory the Wayland presenter shares with its compositor: the file the compositor maps is
// the memory written here, and it keeps its size whatever either side does.
#include "presenter/wayland/pool_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using platform::presenter::wayland::PoolMemory;

constexpr std::size_t kBytes = 640 * 480 * 4;

// Gives -1 when fstat fails, which equals no size expected here, so a bad descriptor fails the
// test.
off_t FileSize(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? info.st_size : -1;
}

TEST(PoolMemory, IsSealedAgainstGrowingAndShrinking) {
  auto memory = PoolMemory::Make(kBytes);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->size(), kBytes);
  EXPECT_EQ(FileSize(memory->fd()), static_cast<off_t>(kBytes));
  const int seals = fcntl(memory->fd(), F_GET_SEALS);
  ASSERT_GE(seals, 0) << std::strerror(errno);
  EXPECT_EQ(seals & (F_SEAL_GROW | F_SEAL_SHRINK), F_SEAL_GROW | F_SEAL_SHRINK);
  // Writing stays allowed: each picture is written into it.
  EXPECT_EQ(seals & (F_SEAL_WRITE | F_SEAL_FUTURE_WRITE), 0);
  // Half the size tries the shrink seal and twice the size the grow seal. errno is cleared on each
  // turn so that EPERM can come only from this ftruncate.
  for (const off_t size : {static_cast<off_t>(kBytes) / 2, static_cast<off_t>(kBytes) * 2}) {
    errno = 0;
    EXPECT_NE(ftruncate(memory->fd(), size), 0) << "to " << size << " bytes";
    EXPECT_EQ(errno, EPERM);
  }
  EXPECT_EQ(FileSize(memory->fd()), static_cast<off_t>(kBytes));
}

TEST(PoolMemory, WhatIsWrittenIsWhatTheFileHolds) {
  auto memory = PoolMemory::Make(kBytes);
  ASSERT_NE(memory, nullptr);
  auto* pels = static_cast<unsigned char*>(memory->pels());
  pels[0] = 0x11;
  pels[kBytes / 2] = 0x22;
  pels[kBytes - 1] = 0x33;
  // pread goes through the descriptor, not the mapping, so the bytes match only if the mapping is
  // shared with the file; a private one would keep them to itself. The offsets are the first byte,
  // 614400 and the last, 1228799.
  for (const auto& [offset, value] :
       {std::pair{std::size_t{0}, 0x11}, {kBytes / 2, 0x22}, {kBytes - 1, 0x33}}) {
    unsigned char read = 0;
    ASSERT_EQ(pread(memory->fd(), &read, 1, static_cast<off_t>(offset)), 1);
    EXPECT_EQ(read, value) << "at " << offset;
  }
}

TEST(PoolMemory, NoneOfNoBytes) {
  EXPECT_EQ(PoolMemory::Make(0), nullptr);
}

TEST(PoolMemory, ItsFileIsClosedWithItAndNotInherited) {
  auto memory = PoolMemory::Make(4096);
  ASSERT_NE(memory, nullptr);
  // The number is kept because memory is gone after reset; EBADF then shows that it no longer
  // names an open file.
  const int fd = memory->fd();
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  memory.reset();
  errno = 0;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
