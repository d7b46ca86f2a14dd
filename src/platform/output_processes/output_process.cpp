#include "output_processes/output_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/message_line.h"

namespace platform::output_processes {
namespace {

// The report pipe's number in the child: the first after stdin, stdout and stderr.
constexpr int kChildReportFd = 3;

}  // namespace

void ReportToParent(int reportFd, char why) {
  if (reportFd < 0) return;
  ssize_t written;
  do {
    written = write(reportFd, &why, 1);
  } while (written < 0 && errno == EINTR);
}

std::unique_ptr<OutputProcess> OutputProcess::Start(const std::vector<std::string>& args,
                                                    const std::string& output, std::string* error) {
  const auto failed = [&](const char* what) {
    *error = "cannot start the process for output " + Quote(output) + ": " + what + ": " +
             std::strerror(errno);
    return nullptr;
  };
  // Everything the child runs with is made before fork: after it, only calls that are safe in a
  // child of a process that may have threads.
  std::vector<std::string> argv = args;
  argv.push_back("--report-fd");
  argv.push_back(std::to_string(kChildReportFd));
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  // The program's own file by its name, so that the child is known by it (ps, pgrep).
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return failed("cannot read /proc/self/exe");
  self[length] = '\0';
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) return failed("cannot make a pipe");
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) {
    const int saved = errno;
    close(pipe[0]);
    close(pipe[1]);
    errno = saved;
    return failed("cannot make a pipe");
  }
  sigset_t none;
  sigemptyset(&none);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // dup2 onto itself would keep close-on-exec.
    if (pipe[1] == kChildReportFd) {
      fcntl(kChildReportFd, F_SETFD, 0);
    } else if (dup2(pipe[1], kChildReportFd) < 0) {
      _exit(127);
    }
    if (dup2(errors[1], STDERR_FILENO) < 0) _exit(127);
    // The parent takes its signals through a descriptor; the program wants them delivered.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(self, pointers.data());
    _exit(127);
  }
  const int saved = errno;
  close(pipe[1]);
  close(errors[1]);
  if (child < 0) {
    close(pipe[0]);
    close(errors[0]);
    errno = saved;
    return failed("cannot fork");
  }
  fcntl(pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  return std::unique_ptr<OutputProcess>(new OutputProcess(output, child, pipe[0], errors[0]));
}

OutputProcess::OutputProcess(std::string output, pid_t pid, int report, int errors)
    : output_(std::move(output)), pid_(pid), report_(report), errors_(errors) {}

OutputProcess::~OutputProcess() {
  if (report_ >= 0) close(report_);
  if (errors_ >= 0) close(errors_);
}

std::vector<std::string> OutputProcess::TakeErrorLines() {
  std::vector<std::string> lines;
  if (errors_ < 0) return lines;
  char bytes[4096];
  bool ended = false;
  for (;;) {
    const ssize_t got = read(errors_, bytes, sizeof bytes);
    if (got > 0) {
      partial_.append(bytes, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    ended = got == 0 || errno != EAGAIN;
    break;
  }
  for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
    lines.push_back(partial_.substr(0, end + 1));
    partial_.erase(0, end + 1);
  }
  if (ended) {
    if (!partial_.empty()) lines.push_back(partial_ + "\n");
    partial_.clear();
    close(errors_);
    errors_ = -1;
  }
  return lines;
}

bool OutputProcess::ReadReport() {
  if (report_ < 0) return false;
  char bytes[16];
  for (;;) {
    const ssize_t got = read(report_, bytes, sizeof bytes);
    if (got > 0) {
      said_ = bytes[got - 1];
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    close(report_);
    report_ = -1;
    return false;
  }
}

void OutputProcess::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

void OutputProcess::Ended() {
  ReadReport();  // what it said just before it ended
  pid_ = -1;
}

}  // namespace platform::output_processes
