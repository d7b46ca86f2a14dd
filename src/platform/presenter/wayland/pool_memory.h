// The memory a Wayland presenter shares with its compositor as a wl_shm pool: an anonymous file
// of a fixed size, mapped here for writing. It is sealed against growing and shrinking: the
// compositor maps the same file, and one that shrank under its mapping would fault its reads.
#pragma once

#include <cstddef>
#include <memory>

namespace platform::presenter::wayland {

class PoolMemory {
 public:
  // Null when the memory cannot be had; a pool of no bytes is none.
  static std::unique_ptr<PoolMemory> Make(std::size_t bytes);
  ~PoolMemory();
  PoolMemory(const PoolMemory&) = delete;
  PoolMemory& operator=(const PoolMemory&) = delete;

  int fd() const { return fd_; }  // for wl_shm_create_pool, which sends a copy
  void* pels() const { return pels_; }
  std::size_t size() const { return size_; }

 private:
  PoolMemory(int fd, void* pels, std::size_t size) : fd_(fd), pels_(pels), size_(size) {}

  int fd_;
  void* pels_;
  std::size_t size_;
};

}  // namespace platform::presenter::wayland
