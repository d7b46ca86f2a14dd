// The cooperative kernel of the web build keeps the kernel's contract (platform/kernel.h) with
// threads that take turns: run in node, each test's body is the first thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/event_wait.h"
#include "kernel/main_thread.h"
#include "kernel/mutex_sem.h"
#include "kernel/web/scheduler.h"
#include "platform/kernel.h"

namespace {

using platform::kernel::web::Now;

// What the threads of a test did, in the order they did it.
std::vector<std::string> trail;
HMTX shared = NULLHANDLE;

void Note(const std::string& what) {
  trail.push_back(what);
}

// Ends once every other thread had its turn and waits again (they sleep no longer than this).
void LetOthersRun(ULONG milliseconds = 5) {
  DosSleep(milliseconds);
}

struct Created {
  Created() {
    trail.clear();
    EXPECT_EQ(DosCreateMutexSem(nullptr, &shared, 0, FALSE), NO_ERROR);
  }
  ~Created() {
    LetOthersRun();
    EXPECT_EQ(platform::kernel::CloseMutexSem(shared), NO_ERROR);
  }
};

TEST(CooperativeMutexSem, AnOwnerNestsAndAWaiterGetsItOnlyAtTheLastRelease) {
  Created sem;
  ASSERT_EQ(DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT), NO_ERROR);
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(
                &tid,
                [](ULONG) {
                  Note("asks");
                  EXPECT_EQ(DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT), NO_ERROR);
                  Note("owns");
                  EXPECT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
                },
                0, 0, 8192),
            NO_ERROR);
  LetOthersRun();
  ASSERT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
  LetOthersRun();
  EXPECT_EQ(trail, (std::vector<std::string>{"asks"})) << "one release of two keeps it owned";
  ASSERT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
  LetOthersRun();
  EXPECT_EQ(trail, (std::vector<std::string>{"asks", "owns"}));
  EXPECT_EQ(DosReleaseMutexSem(shared), ERROR_NOT_OWNER) << "released more often than requested";
}

TEST(CooperativeMutexSem, WaitersGetItInTheOrderTheyCame) {
  Created sem;
  ASSERT_EQ(DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT), NO_ERROR);
  for (ULONG i = 0; i < 4; ++i) {
    ASSERT_EQ(DosCreateThread(
                  nullptr,
                  [](ULONG n) {
                    DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT);
                    Note(std::to_string(n));
                    LetOthersRun();  // holding it: nobody else may get it meanwhile
                    DosReleaseMutexSem(shared);
                  },
                  3 - i, 0, 8192),
              NO_ERROR);
  }
  LetOthersRun();
  ASSERT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
  LetOthersRun(50);
  EXPECT_EQ(trail, (std::vector<std::string>{"3", "2", "1", "0"}));
}

TEST(CooperativeMutexSem, ARequestTimesOutAfterItsTimeAndAnEndedOwnerIsReportedOnce) {
  Created sem;
  ASSERT_EQ(DosCreateThread(
                nullptr,
                [](ULONG) {
                  DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT);
                  DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT);  // ends owning it, nested
                },
                0, 0, 8192),
            NO_ERROR);
  const double before = Now();
  // The thread runs only once this one waits: the semaphore is free until then.
  EXPECT_EQ(DosRequestMutexSem(shared, 0), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
  ASSERT_EQ(DosCreateThread(
                nullptr,
                [](ULONG) {
                  DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT);
                  DosSleep(100);
                  DosReleaseMutexSem(shared);
                },
                0, 0, 8192),
            NO_ERROR);
  LetOthersRun(1);
  const double asked = Now();
  EXPECT_EQ(DosRequestMutexSem(shared, 30), ERROR_TIMEOUT);
  EXPECT_NEAR(Now() - asked, 30.0, 1e-6) << "it waited its 30 ms";
  EXPECT_GT(asked, before);
  EXPECT_EQ(DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT), NO_ERROR)
      << "the sleeper's release hands it on";
  EXPECT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
  ASSERT_EQ(DosCreateThread(
                nullptr,
                [](ULONG) {
                  DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT);
                  DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT);
                },
                0, 0, 8192),
            NO_ERROR);
  LetOthersRun();
  EXPECT_EQ(DosRequestMutexSem(shared, 1000), ERROR_SEM_OWNER_DIED)
      << "that thread ended owning it";
  EXPECT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(shared, 0), NO_ERROR) << "said once";
  EXPECT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
}

TEST(CooperativeSleep, AThreadThatSleepsTheSameLengthWakesOnASteadyBeat) {
  static std::vector<double> wakes;
  wakes.clear();
  ASSERT_EQ(DosCreateThread(
                nullptr,
                [](ULONG) {
                  wakes.push_back(Now());
                  for (int i = 0; i < 10; ++i) {
                    // However long a turn takes, the next wake-up is due a tick after the last.
                    volatile unsigned sink = 0;
                    for (unsigned j = 0; j < 200000; ++j) sink = sink + j;
                    DosSleep(20);
                    wakes.push_back(Now());
                  }
                },
                0, 0, 8192),
            NO_ERROR);
  DosSleep(400);
  ASSERT_EQ(wakes.size(), 11u);
  for (std::size_t i = 1; i < wakes.size(); ++i) {
    EXPECT_NEAR(wakes[i] - wakes[0], 20.0 * i, 1e-6) << "wake-up " << i;
  }
}

// However late the page gives the threads their turn, they take it in the order of their times:
// one made ready now before one whose sleep ends later, a short sleep before a long one.
TEST(CooperativeSleep, ThreadsTakeTheirTurnsInTheOrderOfTheirTimesHoweverLateTheTurnComes) {
  Created sem;
  ASSERT_EQ(DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT), NO_ERROR);
  ASSERT_EQ(DosCreateThread(
                nullptr,
                [](ULONG) {
                  DosSleep(5);
                  Note("slept 5");
                },
                0, 0, 8192),
            NO_ERROR);
  ASSERT_EQ(DosCreateThread(
                nullptr,
                [](ULONG) {
                  DosRequestMutexSem(shared, SEM_INDEFINITE_WAIT);
                  Note("got it");
                  DosReleaseMutexSem(shared);
                },
                0, 0, 8192),
            NO_ERROR);
  LetOthersRun(0);
  // Real time passes, the kernel's does not: the next turn comes late for every one of them.
  for (volatile unsigned j = 0; j < 50000000; j = j + 1) {
  }
  LetOthersRun(1);  // past this turn's time: the next turn starts late
  ASSERT_EQ(DosReleaseMutexSem(shared), NO_ERROR);
  DosSleep(1);
  Note("slept 1");
  LetOthersRun(10);
  EXPECT_EQ(trail, (std::vector<std::string>{"got it", "slept 1", "slept 5"}));
}

TEST(CooperativeEventWait, AWakeBeforeTheWaitCountsAndWakesMerge) {
  static platform::kernel::EventWait wait;
  static int returns = 0;
  returns = 0;
  wait.Wake();
  wait.Wake();
  wait.Wait();  // at once: woken before
  ASSERT_EQ(DosCreateThread(
                nullptr,
                [](ULONG) {
                  wait.Wait();
                  ++returns;
                  wait.Wait();
                  ++returns;
                },
                0, 0, 8192),
            NO_ERROR);
  LetOthersRun();
  EXPECT_EQ(returns, 0) << "the two wakes before were one, taken already";
  wait.Wake();
  wait.Wake();
  LetOthersRun();
  EXPECT_EQ(returns, 1) << "two wakes while it waited are one";
  wait.Wake();
  LetOthersRun();
  EXPECT_EQ(returns, 2);
}

TEST(CooperativeThread, ABodyRunsWithItsParameterAfterTheCreatorWaits) {
  static ULONG seen = 0;
  seen = 0;
  TID first = 0;
  TID second = 0;
  ASSERT_EQ(DosCreateThread(
                &first, [](ULONG p) { seen += p; }, 40, 0, 8192),
            NO_ERROR);
  ASSERT_EQ(DosCreateThread(
                &second, [](ULONG p) { seen += p; }, 2, 0, 1 << 20),
            NO_ERROR);
  EXPECT_NE(first, second);
  EXPECT_EQ(seen, 0u) << "a new thread runs only when the creator gives up its turn";
  LetOthersRun();
  EXPECT_EQ(seen, 42u);
  EXPECT_EQ(DosCreateThread(nullptr, nullptr, 0, 0, 8192), ERROR_INVALID_PARAMETER);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return platform::kernel::RunMainThread([] { return RUN_ALL_TESTS(); });
}
