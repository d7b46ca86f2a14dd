#include "driver/connection_watch.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "driver/display_lost.h"
#include "driver/fatal_signals.h"

namespace {

using platform::driver::ConnectionWatch;
using platform::driver::EndDisplayLost;
using platform::driver::FatalSignalWatch;
using platform::driver::kDisplayLostResult;
using platform::driver::NameLostDisplay;

// The whole of stderr: the one line, once.
const char* kOneLine = "^[^\n]*: lost the connection to the display \":7\"\n$";

struct Connection {
  int ours = -1, server = -1;
  Connection() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      ours = fds[0];
      server = fds[1];
    }
  }
  ~Connection() {
    if (ours >= 0) close(ours);
    if (server >= 0) close(server);
  }
  void HangUp() {
    close(server);
    server = -1;
  }
};

class ConnectionWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    NameLostDisplay(":7");
  }
};

// The main thread never comes back (a swap looping on the dead connection): the watch ends the
// process, saying so once.
TEST_F(ConnectionWatchTest, EndsTheProcessWhenTheServerHangsUpAndTheMainThreadIsStuck) {
  EXPECT_EXIT(
      {
        Connection connection;
        ConnectionWatch watch(connection.ours);
        connection.HangUp();
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      },
      testing::ExitedWithCode(kDisplayLostResult), kOneLine);
}

// What the server sent before it went is still unread: the hang-up is seen all the same.
TEST_F(ConnectionWatchTest, EndsTheProcessWhenTheServerHangsUpWithDataUnread) {
  EXPECT_EXIT(
      {
        Connection connection;
        ConnectionWatch watch(connection.ours);
        (void)!write(connection.server, "event", 5);
        connection.HangUp();
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      },
      testing::ExitedWithCode(kDisplayLostResult), kOneLine);
}

// The main thread and the watch (or any threads) meeting the loss at once: one line.
constexpr int kThreads = 32;
TEST_F(ConnectionWatchTest, ManyEndingAtOnceSayTheLineOnce) {
  EXPECT_EXIT(
      {
        // Released together, so that they meet inside it. They wait blocked: threads spinning on
        // one atomic starve the ones still starting on a small machine, and under
        // ThreadSanitizer on two cores never let the last one arrive.
        std::latch ready(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
          threads.emplace_back([&ready] {
            ready.arrive_and_wait();
            EndDisplayLost();
          });
        }
        for (;;) pause();
      },
      testing::ExitedWithCode(kDisplayLostResult), kOneLine);
}

// The process ends wherever it stands: a thread that finished and is not joined yet (a toolkit's)
// is no leak then, and the line stays the one line (under ThreadSanitizer too, whose _exit would
// report it).
TEST_F(ConnectionWatchTest, EndsWithAFinishedThreadNotYetJoined) {
  EXPECT_EXIT(
      {
        std::thread finished([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EndDisplayLost();
      },
      testing::ExitedWithCode(kDisplayLostResult), kOneLine);
}

// While the server is there, what it sends is the main thread's to read, and the watch neither
// reads it nor ends anything, however long it waits; stopped, it lets go of the connection.
TEST_F(ConnectionWatchTest, LeavesALiveConnectionAlone) {
  Connection connection;
  ASSERT_GE(connection.ours, 0);
  {
    ConnectionWatch watch(connection.ours);
    ASSERT_EQ(write(connection.server, "event", 5), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * ConnectionWatch::kGraceMilliseconds));
  }
  char got[8] = {};
  EXPECT_EQ(read(connection.ours, got, sizeof got), 5);
  EXPECT_EQ(std::string(got), "event");
  // Stopped: a hang-up now ends nothing.
  connection.HangUp();
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * ConnectionWatch::kGraceMilliseconds));
  SUCCEED();
}

// How a driver dies: a real fault (a page that may not be touched, as a pointer from a reply
// that never came would), an abort (a failed assertion), a signal sent.
enum class Death { kFault, kAbort, kSent };

void* forbidden = nullptr;

[[noreturn]] void Die(Death death) {
  alarm(10);  // a handler that takes the fault again and again ends so, not with the test's timeout
  switch (death) {
    case Death::kFault:
      forbidden = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(forbidden) = 1;
      break;
    case Death::kAbort:
      std::abort();
    case Death::kSent:
      raise(SIGBUS);
      break;
  }
  _exit(99);  // a fault handler that wrongly returned without effect
}

int SignalOf(Death death) {
  return death == Death::kFault ? SIGSEGV : death == Death::kAbort ? SIGABRT : SIGBUS;
}

// Whatever handled the signal before the watch began: it must still get the ones that are no
// lost display's, with the fault's own address (the sanitizers' reports need it).
void Before(int, siginfo_t* info, void*) {
  const bool faulted = forbidden != nullptr;
  _exit(!faulted || (info->si_code > 0 && info->si_addr == forbidden) ? 42 : 43);
}
void HandleBefore(int signal) {
  struct sigaction before = {};
  before.sa_sigaction = Before;
  before.sa_flags = SA_SIGINFO;
  sigaction(signal, &before, nullptr);
}
void DefaultBefore(int signal) {
  struct sigaction none = {};
  none.sa_handler = SIG_DFL;
  sigaction(signal, &none, nullptr);
}

class FatalSignalTest : public ConnectionWatchTest, public testing::WithParamInterface<Death> {};

// The server hung up, then the driver dies of it at once, well within the watch's grace: the
// lost display's line and status, not the signal.
TEST_P(FatalSignalTest, WhereTheConnectionHungUpEndsAsTheDisplayLost) {
  EXPECT_EXIT(
      {
        DefaultBefore(SignalOf(GetParam()));
        Connection connection;
        ConnectionWatch watch(connection.ours);
        connection.HangUp();
        Die(GetParam());
      },
      testing::ExitedWithCode(kDisplayLostResult), kOneLine);
}

// While the server is there, the signal is no lost display's: it goes on as if the watch were not
// there, to what handled it before.
[[noreturn]] void DieOnALiveConnection(void (*before)(int), Death death) {
  before(SignalOf(death));
  Connection connection;
  ConnectionWatch watch(connection.ours);
  Die(death);
}

TEST_P(FatalSignalTest, OnALiveConnectionGoesOnAsBefore) {
  // The default: the process dies of it, saying nothing.
  EXPECT_EXIT(DieOnALiveConnection(DefaultBefore, GetParam()),
              testing::KilledBySignal(SignalOf(GetParam())), "^$");
  // A handler: it gets the signal, and a fault as a fault, with its address.
  EXPECT_EXIT(DieOnALiveConnection(HandleBefore, GetParam()), testing::ExitedWithCode(42), "^$");
}

INSTANTIATE_TEST_SUITE_P(Deaths, FatalSignalTest,
                         testing::Values(Death::kFault, Death::kAbort, Death::kSent));

// Stopped, the watch puts back what each signal had before, the default or a handler.
TEST_F(ConnectionWatchTest, StoppedPutsBackTheHandlersFromBefore) {
  const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  struct sigaction saved[std::size(signals)];
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    sigaction(signals[i], nullptr, &saved[i]);
    if (i % 2 == 0) {
      HandleBefore(signals[i]);
    } else {
      DefaultBefore(signals[i]);
    }
  }
  Connection connection;
  {
    ConnectionWatch watch(connection.ours);
    struct sigaction during = {};
    sigaction(SIGSEGV, nullptr, &during);
    EXPECT_NE(during.sa_sigaction, Before) << "the watch handles no fatal signal";
  }
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    struct sigaction now = {};
    sigaction(signals[i], nullptr, &now);
    if (i % 2 == 0) {
      EXPECT_EQ(now.sa_sigaction, Before) << "signal " << signals[i];
    } else {
      EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << signals[i];
    }
    sigaction(signals[i], &saved[i], nullptr);
  }
}

// A second display's watch, while the first is kept, watches nothing: the first's connection
// alone is asked, and the second's end leaves the first's handler in place.
TEST_F(ConnectionWatchTest, ASecondWatchLeavesTheFirstsInPlace) {
  EXPECT_EXIT(
      {
        DefaultBefore(SIGSEGV);
        Connection first;
        Connection second;
        FatalSignalWatch watch(first.ours);
        { FatalSignalWatch other(second.ours); }
        first.HangUp();
        Die(Death::kFault);
      },
      testing::ExitedWithCode(kDisplayLostResult), kOneLine);
}

}  // namespace
