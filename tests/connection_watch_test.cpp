#include "driver/connection_watch.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "driver/display_lost.h"

namespace {

using platform::driver::ConnectionWatch;
using platform::driver::EndDisplayLost;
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

}  // namespace
