/*
 * Checks mutex semaphores, the handle table, process exit and scaled sleeps. The semaphore tests
 * play owner and rival with short-lived threads, which are joined before their results are read.
 * The exit tests run their body through ExitStatusOf and look at the status it ended with, as
 * DosExit would otherwise end the test program. The sleep ratio is shared by the whole process, so
 * its fixture puts it back after each test.
 */
#include "platform/kernel.h"

#include <gtest/gtest.h>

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

#include "child_process.h"
#include "common/handle_table.h"
#include "kernel/exit_hook.h"
#include "kernel/mutex_sem.h"
#include "kernel/sleep_scale.h"

namespace {

using testing_support::ExitStatusOf;

// Two requests by one thread count as two levels of ownership. The first release leaves one, so
// the other thread stays blocked until the second.
TEST(MutexSem, OwnerNestsAndNeedsAsManyReleases) {
  HMTX mutex = NULLHANDLE;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &mutex, DC_SEM_SHARED, FALSE), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT), NO_ERROR);
  ASSERT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);

  // Atomic, because it is read below while the other thread may be writing it.
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);
    acquired = true;
    DosReleaseMutexSem(mutex);
  });
  // Gives the other thread time to reach its request. If it starts late, acquired is still false
  // and the check holds all the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(acquired.load()) << "one release of two must keep the semaphore owned";
  ASSERT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  // After the join the other thread has released as well, so the semaphore is free to be closed.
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
  // Joined in the same statement, so foreign is written before it is read.
  std::thread([&] { foreign = DosReleaseMutexSem(mutex); }).join();
  EXPECT_EQ(foreign, ERROR_NOT_OWNER);
  APIRET timed = NO_ERROR;
  std::thread([&] { timed = DosRequestMutexSem(mutex, 20); }).join();
  EXPECT_EQ(timed, ERROR_TIMEOUT) << "the owner must still own it";
  EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  // Gets the semaphore and ends without releasing it, which sets up the next request.
  std::thread([&] { timed = DosRequestMutexSem(mutex, 1000); }).join();
  EXPECT_EQ(timed, NO_ERROR);
  // ERROR_SEM_OWNER_DIED still grants ownership: the release below succeeds.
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
    // New threads may be given the system id of the ended one, so several are tried. Each is
    // joined before the next starts, which lets them share the plain counter.
    std::thread([&] { grantedWithoutAsking += DosReleaseMutexSem(mutex) == NO_ERROR; }).join();
  }
  EXPECT_EQ(grantedWithoutAsking, 0) << "later threads must not inherit the ended owner";
  EXPECT_EQ(DosRequestMutexSem(mutex, 1000), ERROR_SEM_OWNER_DIED);
  APIRET other = NO_ERROR;
  std::thread([&] { other = DosRequestMutexSem(mutex, 10); }).join();
  EXPECT_EQ(other, ERROR_TIMEOUT) << "the new owner owns it";
  // One release is enough: the two levels of the ended owner do not pass to the new one. Otherwise
  // the close at the end would still find the semaphore owned.
  EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(mutex, 0), NO_ERROR) << "heard of once";
  EXPECT_EQ(platform::kernel::CloseMutexSem(mutex), ERROR_SEM_BUSY) << "owned";
  EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
  EXPECT_EQ(platform::kernel::CloseMutexSem(mutex), NO_ERROR);
}

TEST(MutexSem, UnknownHandlesAreRefused) {
  // Must return at once despite the indefinite wait, or the test would hang.
  EXPECT_EQ(DosRequestMutexSem(NULLHANDLE, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosReleaseMutexSem(0x7777), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosCreateMutexSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
}

// Objects in a handle table are found by handles that are never handed out twice, however often
// their slots are reused; each starts from the fields it is made with and lets go of them when
// destroyed.
struct ThingFields {
  // Its use count shows whether a slot still keeps the object's fields alive.
  std::shared_ptr<int> held;
  int count = 0;
};

using Thing = platform::Handled<ThingFields, platform::NoSlotExtras>;

TEST(HandleTable, AHandleIsNeverHandedOutAgainAfterItsSlotIsReused) {
  platform::HandleTable<ThingFields, 4> table;
  std::vector<LHANDLE> gone;
  // Each object is destroyed before the next is made, so twelve rounds in four slots must use some
  // slot again. Each new handle is compared with all the earlier ones, and those must no longer
  // lock anything.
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
  // The rounds left all four slots free, so four creations succeed and the fifth returns 0.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table.Create({}) != 0, i < 4) << "four slots, then full";
  }
}

TEST(HandleTable, AnObjectHoldsOnlyWhatItWasMadeWithAndLetsGoWhenDestroyed) {
  // A single slot, so the second object has to take the place of the first.
  platform::HandleTable<ThingFields, 1> table;
  auto held = std::make_shared<int>(7);
  ThingFields fields;
  fields.held = held;
  fields.count = 3;
  // Moved, which leaves fields.held empty. Were it copied, the use count checked below would be 2
  // even after the object is gone.
  const LHANDLE first = table.Create(std::move(fields));
  ASSERT_NE(first, 0u);
  {
    std::unique_lock<std::mutex> lock;
    Thing* thing = table.Lock(first, lock);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->held, held);
    EXPECT_EQ(thing->count, 3);
    // Destroys through the object, with its lock already held, where the test above goes by
    // handle. The lock ends with the block, before the table is used again.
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

// Never returns, so a process running it ends only if the exit does not wait for its threads.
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
              // The hook gets the code given to DosExit and returns the status to use: 1 becomes
              // 11.
              platform::kernel::SetExitHook([](int code) { return code + 10; });
              DosExit(EXIT_PROCESS, 1);
            }),
            11);
}

// The display hack's --delay: a tick of 20 ms becomes the length asked for.
class SleepScale : public ::testing::Test {
 protected:
  // A ratio left behind would change the length of sleeps in later tests.
  void TearDown() override { platform::kernel::ScaleSleeps(1, 1); }
};

// The length in microseconds is milliseconds times 1000 times numerator, divided by denominator. 1
// ms at 3/7 is 3000 / 7 = 428.57, cut to 428.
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
  // In the case with 0x7FFFFFFF, the numerator is twice the denominator plus 1. That gives 2000
  // microseconds for each millisecond and a remainder of just over 2000 in all, cut to 2000.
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
    // Replaces the ratio of the case before and does not multiply with it.
    ScaleSleeps(c.numerator, c.denominator);
    EXPECT_EQ(SleepLength(c.milliseconds), c.expected)
        << c.numerator << "/" << c.denominator << " of " << c.milliseconds << " ms";
  }
}

// The call is ignored whole: had the last one stored its numerator of 1, the result would be
// 20000.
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
  // 5 ms at 4/1 is 20 ms. Just the lower bound is checked, since a sleep may run longer on a busy
  // machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
