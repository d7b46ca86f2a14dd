/*
 * Forks to run a test body in a process of its own, polls for its end until a deadline and gives
 * back its exit code, or -1 when the fork failed, the time ran out or a signal ended it.
 */
#include "child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace testing_support {

int RunInChild(const std::function<void(const std::string&)>& child, std::chrono::seconds timeout,
               const std::string& shared) {
  // Unwritten stdio output would be copied by the fork and could then come out twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    child(shared);
    _exit(99);
  }
  if (pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child, so that no zombie is left behind.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ExitStatusOf(void (*child)()) {
  return RunInChild([child](const std::string&) { child(); }, std::chrono::seconds(120));
}

}  // namespace testing_support
