/*
 * Runs the tool in a child process and gathers its output, exit status or terminating signal, with
 * helpers for scratch directories and text files. The ToolProcess constructor readies argv and the
 * streams, forks, and has the child apply its ToolOptions through Prepare before exec. Output goes
 * to files in a scratch directory, or through a pipe or pseudo-terminal that Drain empties into
 * buffers. WaitForErr drains until some text shows up, while Wait drains to the end, reaps the
 * child and builds the ToolRun. Destroying a ToolProcess that was not waited for kills its child.
 */
#include "tool_run.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;

Scratch::Scratch() {
  std::string pattern = (fs::temp_directory_path() / "huewhirl-snapshot-test.XXXXXX").string();
  // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor then
  // removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

Scratch::~Scratch() {
  std::error_code ignored;
  if (!path_.empty()) {
    // A case may have taken rights away inside.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
      // is_directory follows links, so links are ruled out: otherwise the rights of a target
      // outside the scratch tree would change. Rights are added before the iterator descends,
      // which lets it enter the directory next.
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(path_, ignored);
  }
}

// One line per entry, relative to dir: "a/b 12" for a file of 12 bytes, "a/" for a directory, "l
// -> target" for a link. The set sorts them, so two listings compare equal whatever order the
// directory is read in.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string line = entry.path().lexically_relative(dir).string();
    // Links are tested first because the other two tests follow them and would describe the
    // target.
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      line.append(1, ' ').append(std::to_string(entry.file_size()));
    } else if (entry.is_directory()) {
      line += "/";
    }
    entries.insert(line);
  }
  return entries;
}

// A file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

namespace {

constexpr uid_t kNobody = 65534;

// In the child, before exec: only async-signal-safe calls.
void Prepare(const ToolOptions& options, int out, int err) {
  // dup2 leaves close-on-exec off on the copies, so streams 1 and 2 survive exec while the pipe
  // ends they came from do not.
  if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  if (options.closedStreams && (close(1) != 0 || close(2) != 0)) _exit(127);
  if (options.cpus != 0) {
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(127);
    unsigned taken = 0;
    // Picks the lowest-numbered CPUs this process may use: with 2, 3 and 5 allowed and cpus 2, it
    // chooses 2 and 3. Too few allowed CPUs end the child with 127.
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < options.cpus; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &chosen);
        ++taken;
      }
    }
    if (taken < options.cpus || sched_setaffinity(0, sizeof chosen, &chosen) != 0) _exit(127);
  }
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
  if (options.addressLimit != 0) {
    const rlimit limit{options.addressLimit, options.addressLimit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  if (options.fileSizeLimit != 0) {
    const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  if (geteuid() == 0 && options.noOverride) {
    // Root keeps after exec only what the bounding set allows.
    if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0) _exit(127);
    if (prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH) != 0) _exit(127);
  }
  if (geteuid() == 0 && options.unprivileged) {
    // Groups go first, since after setuid the process no longer has the right to change them. The
    // whole step comes last for the same reason: dropping from the bounding set above needs
    // privilege too.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(127);
  }
}

// The tool as user nobody can run it: the build tree may lie where nobody may not go (root's
// home is 0700), so a copy of the same binary goes into a directory of its own that nobody can
// enter but not list or change. Made once, removed when the tests end.
const std::string& ToolForNobody() {
  // Declared before tool so that the directory exists when the copy is made.
  static const Scratch directory;
  static const std::string tool = [] {
    const fs::path copy = directory.path() / "huewhirl-snapshot";
    std::error_code error;
    fs::copy_file(HUEWHIRL_SNAPSHOT, copy, error);
    // 0755 lets nobody read and run the copy; 0711 opens the 0700 directory for passing through
    // only. If any step fails, the path of the built binary is used.
    if (error || chmod(copy.c_str(), 0755) != 0 || chmod(directory.path().c_str(), 0711) != 0) {
      return std::string(HUEWHIRL_SNAPSHOT);
    }
    return copy.string();
  }();
  return tool;
}

}  // namespace

// Returns either way, so the caller has to leave the case itself. Only the exact value "true"
// turns a skip into a failure.
void SkipCase(const std::string& what, const std::string& why) {
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true") {
    ADD_FAILURE() << what << ": cannot run here, and CI=true runs every case: " << why;
  } else {
    std::printf("[  SKIPPED ] %s: %s\n", what.c_str(), why.c_str());
  }
}

ToolProcess::ToolProcess(const std::vector<std::string>& args, const ToolOptions& options)
    : options_(options) {
  const std::string outPath = (streams_.path() / "stdout").string();
  const std::string errPath = (streams_.path() / "stderr").string();
  const bool asNobody = geteuid() == 0 && options.unprivileged;
  // ToolForNobody copies files and allocates, so it is called here, before the fork, and not in
  // Prepare.
  std::vector<std::string> all{asNobody ? ToolForNobody() : std::string(HUEWHIRL_SNAPSHOT)};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, which must not change from here until exec.
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  if (options.pipeOut && pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  // The tool's end of its stderr, when not a file; the test's end is err_.
  int errEnd = -1;
  if (options.err == ErrTo::Pipe) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    err_ = ends[0];
    errEnd = ends[1];
  } else if (options.err == ErrTo::Terminal) {
    winsize size{};
    size.ws_col = options.columns;
    // With columns 0 the rows are 0 as well, so the terminal reports no size.
    size.ws_row = options.columns == 0 ? 0 : 24;
    if (openpty(&err_, &errEnd, nullptr, nullptr, &size) != 0) return;
    fcntl(err_, F_SETFD, FD_CLOEXEC);
    fcntl(errEnd, F_SETFD, FD_CLOEXEC);
  }
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Opened before Prepare changes the user: the scratch directory, made by mkdtemp, admits only
    // its owner.
    const int out =
        options.pipeOut ? pipeEnds[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err =
        errEnd >= 0 ? errEnd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Prepare(options, out, err);
    execv(argv[0], argv.data());
    // Shares 127 with the failures in Prepare, so that status can mean the tool never started.
    _exit(127);
  }
  if (options.pipeOut) {
    // While the parent held a write end, reading would never reach end of file, even after the
    // tool exits.
    close(pipeEnds[1]);
    out_ = pipeEnds[0];
  }
  if (errEnd >= 0) close(errEnd);
}

ToolProcess::~ToolProcess() {
  // The guard matters: kill with -1, which Wait leaves in pid_, would signal every process it may.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

// Reads both streams together, so the tool cannot block on one while the test waits on the other.
// Ends when both are closed, stop returns true or the timeout is used up; stop is checked only
// between rounds of poll.
void ToolProcess::Drain(const std::function<bool()>& stop, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<char> buffer(1 << 16);
  while ((out_ >= 0 || err_ >= 0) && !stop()) {
    // poll skips negative descriptors and leaves their revents 0, so a closed stream needs no
    // special case.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    for (auto [fd, text] : {std::pair{&out_, &outText_}, std::pair{&err_, &errText_}}) {
      // Any event counts, not just POLLIN: a hangup without data must reach read, whose 0 closes
      // the stream.
      if (*fd < 0 || fds[fd == &out_ ? 0 : 1].revents == 0) continue;
      const ssize_t got = read(*fd, buffer.data(), buffer.size());
      if (got > 0) text->append(buffer.data(), static_cast<std::size_t>(got));
      // A terminal whose other end is closed reads as EIO.
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        close(*fd);
        *fd = -1;
      }
    }
  }
}

bool ToolProcess::WaitForErr(const std::function<bool(const std::string&)>& seen,
                             std::chrono::milliseconds timeout) {
  // Once the stream is closed no more text can come, so waiting ends early and the text so far
  // decides.
  Drain([&] { return err_ < 0 || seen(errText_); }, timeout);
  return seen(errText_);
}

// Drains before waitpid, because a tool blocked on a full pipe would never exit. Clearing pid_
// keeps the destructor from signalling a process already reaped.
ToolRun ToolProcess::Wait() {
  ToolRun run;
  // As long as the tool may take: the caller's test has its own timeout.
  Drain([] { return false; }, std::chrono::hours(1));
  run.out = std::move(outText_);
  run.err = std::move(errText_);
  int status = 0;
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    pid_ = -1;
  }
  if (!options_.pipeOut) run.out = ReadText(streams_.path() / "stdout");
  if (options_.err == ErrTo::File) run.err = ReadText(streams_.path() / "stderr");
  return run;
}

}  // namespace testing_support
