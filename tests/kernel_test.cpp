#include "platform/kernel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kernel/exit_hook.h"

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
}

TEST(MutexSem, UnknownHandlesAreRefused) {
  EXPECT_EQ(DosRequestMutexSem(NULLHANDLE, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosReleaseMutexSem(0x7777), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosCreateMutexSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
}

std::atomic<int> ranWith{-1};

void RecordParameter(ULONG parameter) {
  char scratch[2048];  // some real stack use beyond the tiny request
  for (char& c : scratch) c = static_cast<char>(parameter);
  ranWith = scratch[100] == static_cast<char>(parameter) ? static_cast<int>(parameter) : -2;
}

TEST(Thread, AThreadStartedWithATinyStackRunsItsBodyWithItsParameter) {
  for (ULONG stack : {ULONG{1}, ULONG{4096}, ULONG{20480}}) {
    ranWith = -1;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, RecordParameter, 42, 0, stack), NO_ERROR);
    EXPECT_NE(tid, 0u);
    for (int i = 0; i < 2000 && ranWith == -1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ranWith.load(), 42) << "stack " << stack;
  }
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

}  // namespace
