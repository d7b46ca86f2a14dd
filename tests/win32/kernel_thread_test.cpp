// The kernel's threads on Windows: the body runs with its parameter on a stack that holds what
// was asked for, and more than the system's smallest.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// The platform's own types clash with the system's in one file: its calls declared by hand.
using PlatformThreadBody = void (*)(std::uint32_t parameter);
std::uint32_t DosCreateThread(std::uint32_t* tid, PlatformThreadBody body, std::uint32_t parameter,
                              std::uint32_t flags, std::uint32_t stackSize);

namespace {

std::atomic<long long> ranWith{-1};
std::atomic<std::size_t> stackOfBody{0};

void RecordParameter(std::uint32_t parameter) {
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  stackOfBody = high - low;
  ranWith = parameter;
}

TEST(Thread, ABodyRunsWithItsParameterOnAStackOfAtLeastWhatItAskedFor) {
  constexpr std::size_t kFloor = 64 * 1024;  // the system's allocation granularity
  constexpr std::size_t kBig = 3 * 1024 * 1024;
  for (std::uint32_t stack : {1u, 4096u, 20480u, static_cast<std::uint32_t>(kBig)}) {
    ranWith = -1;
    stackOfBody = 0;
    std::uint32_t tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, RecordParameter, 42, 0, stack), 0u);
    EXPECT_NE(tid, 0u);
    for (int i = 0; i < 2000 && ranWith == -1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ranWith.load(), 42) << "stack " << stack;
    EXPECT_GE(stackOfBody.load(), std::max<std::size_t>(stack, kFloor)) << "stack " << stack;
  }
}

}  // namespace
