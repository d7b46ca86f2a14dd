#include "kernel/native.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace platform::kernel::native {
namespace {

// glibc carves a thread's static TLS out of its stack on top of PTHREAD_STACK_MIN, and the
// sanitizer runtimes keep their own frames there too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kRuntimeStackFloor = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t kRuntimeStackFloor = 256 * 1024;
#else
constexpr std::size_t kRuntimeStackFloor = 64 * 1024;
#endif
#else
constexpr std::size_t kRuntimeStackFloor = 64 * 1024;
#endif

std::size_t UsableStackSize(std::size_t requested) {
  const long page = sysconf(_SC_PAGESIZE);
  const long minimum = sysconf(_SC_THREAD_STACK_MIN);
  std::size_t size =
      std::max<std::size_t>({requested, static_cast<std::size_t>(minimum),
                             static_cast<std::size_t>(PTHREAD_STACK_MIN), kRuntimeStackFloor});
  return (size + page - 1) / page * page;
}

void* Run(void* argument) {
  RunThread(argument);
  return nullptr;
}

}  // namespace

int StartThread(void* argument, std::size_t stackBytes) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return ENOMEM;
  // A size the C library refuses would silently give the default stack instead.
  if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0 ||
      pthread_attr_setstacksize(&attributes, UsableStackSize(stackBytes)) != 0) {
    pthread_attr_destroy(&attributes);
    return EINVAL;
  }
  pthread_t thread;
  const int result = pthread_create(&thread, &attributes, Run, argument);
  pthread_attr_destroy(&attributes);
  return result;
}

void AtThreadEnd(void (*end)(std::uint64_t), std::uint64_t value) {
  struct Ending {
    void (*end)(std::uint64_t) = nullptr;
    std::uint64_t value = 0;
    ~Ending() {
      if (end != nullptr) end(value);
    }
  };
  thread_local Ending ending;
  ending = {end, value};
}

void Sleep(std::chrono::microseconds length) {
  std::this_thread::sleep_for(length);
}

void EndProcess(int status) {
  _exit(status);
}

}  // namespace platform::kernel::native
