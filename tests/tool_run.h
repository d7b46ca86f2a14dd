// huewhirl-snapshot run as its users run it: a separate process, with its stdout and stderr
// caught, optionally with limits or fewer rights, and a scratch directory per case.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// Whether the tool, built as these tests are, runs under a sanitizer: many times slower, and
// with far more address space reserved.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// A directory of its own, removed afterwards.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Every entry under dir, files with their sizes, so that "nothing changed" can be compared.
std::set<std::string> Listing(const std::filesystem::path& dir);
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

// Where the tool's stderr goes: a file, a pipe, or a pseudo-terminal as a user's shell gives it.
enum class ErrTo { File, Pipe, Terminal };

struct ToolOptions {
  rlim_t addressLimit = 0;          // RLIMIT_AS when not 0
  rlim_t fileSizeLimit = 0;         // RLIMIT_FSIZE when not 0, SIGXFSZ left as a shell leaves it
  bool pipeOut = false;             // stdout a pipe the test reads, not a file
  bool unprivileged = false;        // run by root: as user nobody, as most users run it, from a
                                    // copy of the tool that nobody can reach
  bool noOverride = false;          // run by root: without the right to ignore file modes
  std::filesystem::path directory;  // the working directory, when not empty
  ErrTo err = ErrTo::File;
  unsigned short columns = 0;  // the terminal's width, with ErrTo::Terminal (0: unknown)
  unsigned cpus = 0;           // when not 0: runs on that many of the processors it may use
  bool closedStreams = false;  // stdout and stderr closed, as some launchers and cron leave them

  // For tables: ToolOptions{}.Piped().Unprivileged().
  ToolOptions AddressLimit(rlim_t bytes) const { return With(&ToolOptions::addressLimit, bytes); }
  ToolOptions FileSizeLimit(rlim_t bytes) const { return With(&ToolOptions::fileSizeLimit, bytes); }
  ToolOptions Piped() const { return With(&ToolOptions::pipeOut, true); }
  ToolOptions Unprivileged() const { return With(&ToolOptions::unprivileged, true); }
  ToolOptions NoOverride() const { return With(&ToolOptions::noOverride, true); }
  ToolOptions Err(ErrTo to) const { return With(&ToolOptions::err, to); }
  ToolOptions Columns(unsigned short count) const { return With(&ToolOptions::columns, count); }
  ToolOptions Cpus(unsigned count) const { return With(&ToolOptions::cpus, count); }
  ToolOptions ClosedStreams() const { return With(&ToolOptions::closedStreams, true); }

 private:
  template <typename T>
  ToolOptions With(T ToolOptions::*member, T value) const {
    ToolOptions options = *this;
    options.*member = value;
    return options;
  }
};

struct ToolRun {
  int status = -1;  // exit status, or -1 when the tool did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

class ToolProcess {
 public:
  ToolProcess(const std::vector<std::string>& args, const ToolOptions& options = {});
  ~ToolProcess();  // kills the tool if it still runs
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Reads stderr, through a pipe or terminal, until seen(what came so far) or the timeout.
  bool WaitForErr(const std::function<bool(const std::string&)>& seen,
                  std::chrono::milliseconds timeout);
  ToolRun Wait();

 private:
  Scratch streams_;
  ToolOptions options_;
  pid_t pid_ = -1;
  // Reads what comes from the pipes and the terminal until all are closed or until stops.
  void Drain(const std::function<bool()>& stop, std::chrono::milliseconds timeout);

  int out_ = -1;  // the pipe's end, with pipeOut
  int err_ = -1;  // the pipe's or the terminal's end, unless ErrTo::File
  std::string outText_, errText_;
};

// A case that cannot run here (it needs root, say) prints why and is skipped; under CI=true,
// where every case must run, that is a failure instead.
void SkipCase(const std::string& what, const std::string& why);

inline ToolRun RunTool(const std::vector<std::string>& args, const ToolOptions& options = {}) {
  return ToolProcess(args, options).Wait();
}

}  // namespace testing_support
