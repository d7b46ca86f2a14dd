#include "platform/kernel.h"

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
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/handle_table.h"
#include "kernel/exit_hook.h"
#include "kernel/mutex_sem.h"
#include "kernel/sleep_scale.h"

namespace {

TEST(MutexSem, OwnerNestsAndNeedsAsManyReleases) {
  HMTX mutex = NULLHANDLE;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &mutex, DC_SEM_SHARED, FALSE), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT), NO_ERROR);
  ASSERT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);

  std::atomic<bool> acquired{false};
  std::thread other([&] {
    DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);
    acquired = true;
    DosReleaseMutexSem(mutex);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(acquired.load()) << "one release of two must keep the semaphore owned";
  ASSERT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  other.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(DosReleaseMutexSem(mutex), ERROR_NOT_OWNER) << "released more often than requested";
  EXPECT_EQ(platform::kernel::CloseMutexSem(mutex), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(mutex, 0), ERROR_INVALID_HANDLE) << "closed";
}

TEST(MutexSem, AReleaseByAThreadThatDoesNotOwnItIsRefusedAndChangesNothing) {
  HMTX mutex = NULLHANDLE;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &mutex, 0, TRUE), NO_ERROR);  // created owned
  APIRET foreign = NO_ERROR;
  std::thread([&] { foreign = DosReleaseMutexSem(mutex); }).join();
  EXPECT_EQ(foreign, ERROR_NOT_OWNER);
  APIRET timed = NO_ERROR;
  std::thread([&] { timed = DosRequestMutexSem(mutex, 20); }).join();
  EXPECT_EQ(timed, ERROR_TIMEOUT) << "the owner must still own it";
  EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  std::thread([&] { timed = DosRequestMutexSem(mutex, 1000); }).join();
  EXPECT_EQ(timed, NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(mutex, 1000), ERROR_SEM_OWNER_DIED) << "that thread ended owning it";
  EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  EXPECT_EQ(platform::kernel::CloseMutexSem(mutex), NO_ERROR);
}

// Ownership belongs to a thread, not to whatever thread later gets the same system id: a thread
// that ends owning a semaphore gives it up as it ends, and the next owner hears of it once.
TEST(MutexSem, AnOwnerThatEndsGivesItUpAndOnlyTheNextRequestHearsOfIt) {
  HMTX mutex = NULLHANDLE;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &mutex, 0, FALSE), NO_ERROR);
  std::thread([&] {
    DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);
    DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);  // nested, and never released
  }).join();
  int grantedWithoutAsking = 0;
  for (int i = 0; i < 20; ++i) {
    std::thread([&] { grantedWithoutAsking += DosReleaseMutexSem(mutex) == NO_ERROR; }).join();
  }
  EXPECT_EQ(grantedWithoutAsking, 0) << "later threads must not inherit the ended owner";
  EXPECT_EQ(DosRequestMutexSem(mutex, 1000), ERROR_SEM_OWNER_DIED);
  APIRET other = NO_ERROR;
  std::thread([&] { other = DosRequestMutexSem(mutex, 10); }).join();
  EXPECT_EQ(other, ERROR_TIMEOUT) << "the new owner owns it";
  EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(mutex, 0), NO_ERROR) << "heard of once";
  EXPECT_EQ(platform::kernel::CloseMutexSem(mutex), ERROR_SEM_BUSY) << "owned";
  EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  EXPECT_EQ(platform::kernel::CloseMutexSem(mutex), NO_ERROR);
}

TEST(MutexSem, UnknownHandlesAreRefused) {
  EXPECT_EQ(DosRequestMutexSem(NULLHANDLE, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosReleaseMutexSem(0x7777), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosCreateMutexSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
}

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

// Objects in a handle table are found by handles that are never handed out twice, however often
// their slots are reused; each starts from the fields it is made with and lets go of them when
// destroyed.
struct ThingFields {
  std::shared_ptr<int> held;
  int count = 0;
};

using Thing = platform::Handled<ThingFields, platform::NoSlotExtras>;

TEST(HandleTable, AHandleIsNeverHandedOutAgainAfterItsSlotIsReused) {
  platform::HandleTable<ThingFields, 4> table;
  std::vector<LHANDLE> gone;
  for (int round = 0; round < 12; ++round) {
    const LHANDLE handle = table.Create({});
    ASSERT_NE(handle, 0u);
    for (LHANDLE old : gone) {
      ASSERT_NE(handle, old) << "round " << round;
      std::unique_lock<std::mutex> lock;
      EXPECT_EQ(table.Lock(old, lock), nullptr) << "round " << round;
    }
    ASSERT_TRUE(table.Destroy(handle));
    EXPECT_FALSE(table.Destroy(handle)) << "round " << round << ": destroyed twice";
    gone.push_back(handle);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table.Create({}) != 0, i < 4) << "four slots, then full";
  }
}

TEST(HandleTable, AnObjectHoldsOnlyWhatItWasMadeWithAndLetsGoWhenDestroyed) {
  platform::HandleTable<ThingFields, 1> table;
  auto held = std::make_shared<int>(7);
  ThingFields fields;
  fields.held = held;
  fields.count = 3;
  const LHANDLE first = table.Create(std::move(fields));
  ASSERT_NE(first, 0u);
  {
    std::unique_lock<std::mutex> lock;
    Thing* thing = table.Lock(first, lock);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->held, held);
    EXPECT_EQ(thing->count, 3);
    table.Destroy(*thing);
  }
  EXPECT_EQ(held.use_count(), 1) << "a destroyed object still holds what it was made with";
  // The one slot again: nothing of the object before it.
  const LHANDLE second = table.Create({});
  std::unique_lock<std::mutex> lock;
  Thing* thing = table.Lock(second, lock);
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->held, nullptr);
  EXPECT_EQ(thing->count, 0);
}

int ExitStatusOf(void (*child)()) {
  pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SpinForever(ULONG) {
  for (;;) {
    DosSleep(1);
  }
}

TEST(Exit, EndsTheProcessWithItsCodeWhileOtherThreadsRun) {
  EXPECT_EQ(ExitStatusOf([] {
              TID tid;
              DosCreateThread(&tid, SpinForever, 0, 0, 20480);
              DosExit(EXIT_PROCESS, 1);
            }),
            1);
  EXPECT_EQ(ExitStatusOf([] { DosExit(EXIT_PROCESS, 7); }), 7);
}

TEST(Exit, AHostHookChoosesTheStatus) {
  EXPECT_EQ(ExitStatusOf([] {
              platform::kernel::SetExitHook([](int code) { return code + 10; });
              DosExit(EXIT_PROCESS, 1);
            }),
            11);
}

// The display hack's --delay: a tick of 20 ms becomes the length asked for.
class SleepScale : public ::testing::Test {
 protected:
  void TearDown() override { platform::kernel::ScaleSleeps(1, 1); }
};

TEST_F(SleepScale, StretchesOrShrinksEverySleepByTheRatio) {
  using platform::kernel::ScaleSleeps;
  using platform::kernel::SleepLength;
  using std::chrono::microseconds;
  EXPECT_EQ(SleepLength(20), microseconds(20000));
  struct Case {
    std::uint32_t numerator, denominator;
    ULONG milliseconds;
    microseconds expected;
  };
  const Case cases[] = {
      {40000, 20000, 20, microseconds(40000)},    // -delay 40000: half as many ticks
      {1000, 20000, 20, microseconds(1000)},      // the shortest tick
      {100000, 20000, 20, microseconds(100000)},  // the longest
      {30001, 20000, 20, microseconds(30001)},    // not a whole millisecond
      {1500, 20000, 20, microseconds(1500)},      // nor is a tick shorter than two
      {3, 7, 1, microseconds(428)},               // truncated, never rounded up
      // 2^32 ms times 1000 times 2^32 is past 64 bits on the way: the result is not.
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, microseconds(0xFFFFFFFFull * 1000)},
      {0xFFFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu, microseconds(0xFFFFFFFFull * 2000 + 2000)},
      {1, 1, 20, microseconds(20000)},
  };
  for (const Case& c : cases) {
    ScaleSleeps(c.numerator, c.denominator);
    EXPECT_EQ(SleepLength(c.milliseconds), c.expected)
        << c.numerator << "/" << c.denominator << " of " << c.milliseconds << " ms";
  }
}

TEST_F(SleepScale, AZeroIsIgnored) {
  platform::kernel::ScaleSleeps(2, 1);
  platform::kernel::ScaleSleeps(0, 1);
  platform::kernel::ScaleSleeps(1, 0);
  EXPECT_EQ(platform::kernel::SleepLength(20), std::chrono::microseconds(40000));
}

TEST_F(SleepScale, DosSleepSleepsTheScaledLength) {
  platform::kernel::ScaleSleeps(4, 1);
  const auto start = std::chrono::steady_clock::now();
  DosSleep(5);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
