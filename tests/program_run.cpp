#include "program_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>

#include "app/startup.h"
#include "harness/headless_run.h"

namespace testing_support {
namespace {

int notesFd = -1;
Notes* childNotes = nullptr;

}  // namespace

std::string Fnv1a(const void* data, std::size_t size) {
  unsigned long long hash = 14695981039346656037ull;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", hash);
  return text;
}

ProgramResult RunProgram(const platform::driver::HeadlessOptions& options, Script script) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    notesFd = fds[1];
    childNotes = new Notes;
    platform::harness::HeadlessRun run;
    run.options = options;
    run.script = [script](platform::driver::HeadlessDriver& display) {
      script(display, *childNotes);
    };
    run.finish = [](int programResult) {
      std::string out;
      for (const auto& [key, value] : childNotes->values) out += key + "=" + value + "\n";
      for (std::size_t done = 0; done < out.size();) {
        ssize_t n = write(notesFd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(notesFd);
      return programResult;
    };
    platform::harness::RunHeadless(std::move(run), HuewhirlMain);
  }
  close(fds[1]);
  // A program that never ends is a failure, not a hang of the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string text;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find('=');
    if (eq != std::string::npos) result.notes[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return result;
}

}  // namespace testing_support
