/*
 * Creates, sizes, seals and maps one anonymous file, undoing the steps already taken when a later
 * one fails.
 */
#include "presenter/wayland/pool_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace platform::presenter::wayland {

std::unique_ptr<PoolMemory> PoolMemory::Make(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  const int fd = memfd_create("huewhirl-pels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  // The size is set before the seals, since F_SEAL_GROW would refuse it afterwards.
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK) != 0) {
    close(fd);
    return nullptr;
  }
  void* pels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pels == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<PoolMemory> memory(new (std::nothrow) PoolMemory(fd, pels, bytes));
  if (!memory) {
    munmap(pels, bytes);
    close(fd);
    // A nothrow new need not set errno, which WaylandPresenter reads for its message.
    errno = ENOMEM;
  }
  return memory;
}

PoolMemory::~PoolMemory() {
  munmap(pels_, size_);
  close(fd_);
}

}  // namespace platform::presenter::wayland
