// The kernel's threads on POSIX: the stack the C library gives, and a stack it cannot map.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel.h"

namespace {

std::atomic<int> ranWith{-1};
std::atomic<std::size_t> stackOfBody{0};

void RecordParameter(ULONG parameter) {
  pthread_attr_t attributes;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  stackOfBody = size;
  ranWith = static_cast<int>(parameter);
}

// What a thread gets when its stack size is not set (RLIMIT_STACK, usually 8 MiB).
std::size_t DefaultStackSize() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

// The C library's own needs come on top of what the program asks for: a thread asking for less
// than the floor gets the floor, one asking for more gets what it asked for, and none silently
// gets the default (megabytes), which would hide a request the C library refused.
TEST(Thread, ABodyRunsWithItsParameterOnAStackOfAtLeastTheFloorAndNotTheDefault) {
  constexpr std::size_t kFloor = 64 * 1024;
  constexpr std::size_t kBig = 3 * 1024 * 1024;
  for (ULONG stack : {ULONG{1}, ULONG{4096}, ULONG{20480}, ULONG{kBig}}) {
    ranWith = -1;
    stackOfBody = 0;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, RecordParameter, 42, 0, stack), NO_ERROR);
    EXPECT_NE(tid, 0u);
    for (int i = 0; i < 2000 && ranWith == -1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ranWith.load(), 42) << "stack " << stack;
    EXPECT_GE(stackOfBody.load(), std::max<std::size_t>(stack, kFloor)) << "stack " << stack;
    // The C library may hand back a cached stack of an earlier, larger thread (this test's own
    // kBig one, when tests repeat), never one of the default size a refused request falls to.
    if (stack < kFloor) {
      EXPECT_NE(stackOfBody.load(), DefaultStackSize()) << "stack " << stack;
    }
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void Nothing(ULONG) {}

// The address space the process maps now, in bytes; 0 when it cannot be read.
rlim_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * rlim_t{1024};
  }
  return 0;
}

// A thread whose stack cannot be had is refused with an error, and said once on stderr until a
// thread starts again: a caller that does not check (a drawing pass) is not left silent.
TEST(Thread, OneThatCannotStartIsRefusedAndSaidOnceUntilOneStartsAgain) {
  if (kSanitized) GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
  char path[] = "/tmp/huewhirl-kernel-test-XXXXXX";
  const int err = mkstemp(path);
  ASSERT_GE(err, 0);
  pid_t pid = fork();
  if (pid == 0) {
    if (dup2(err, 2) < 0) _exit(2);
    // Larger than any stack the C library keeps for reuse, so that it must be mapped anew.
    constexpr ULONG kStack = 64u << 20;
    const rlim_t mapped = MappedBytes();
    const rlimit tight{mapped, RLIM_INFINITY}, loose{RLIM_INFINITY, RLIM_INFINITY};
    TID tid = 0;
    if (mapped == 0 || setrlimit(RLIMIT_AS, &tight) != 0) _exit(3);
    const APIRET first = DosCreateThread(&tid, Nothing, 0, 0, kStack);
    const APIRET second = DosCreateThread(&tid, Nothing, 0, 0, kStack);
    setrlimit(RLIMIT_AS, &loose);
    const APIRET started = DosCreateThread(&tid, Nothing, 0, 0, 20480);
    setrlimit(RLIMIT_AS, &tight);
    const APIRET again = DosCreateThread(&tid, Nothing, 0, 0, kStack);
    _exit(first == ERROR_NOT_ENOUGH_MEMORY && second == ERROR_NOT_ENOUGH_MEMORY &&
                  started == NO_ERROR && again == ERROR_NOT_ENOUGH_MEMORY
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  close(err);
  unlink(path);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a result was not the one expected";
  ASSERT_EQ(lines.size(), 2u) << "one line for the first two, one for the one after a start";
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(": cannot start a thread: "), std::string::npos) << line;
  }
}
}  // namespace
