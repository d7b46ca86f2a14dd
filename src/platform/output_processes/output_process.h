// One output's process: the program itself again, run for that output alone, under a parent
// that follows the outputs. It can never outlive the parent: it is killed the moment the parent
// dies (PR_SET_PDEATHSIG, set before the program runs and checked against a parent that died
// before it was set), whatever ended the parent, SIGKILL included.
//
// It tells the parent why it ends through a pipe (reportFd in the child), one byte before it
// closes: kReportInput, kReportGone. A process that ends without a word failed.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::output_processes {

inline constexpr char kReportInput = 'i';  // the user did something: every output's saver ends
inline constexpr char kReportGone = 'g';   // its output went: the others go on
inline constexpr char kReportLost = 'l';   // the compositor went: the parent says so, once
// It could not connect: the parent says why, once (the compositor went, most often).
inline constexpr char kReportNoDisplay = 'd';

// The child's side: one byte to the parent. Safe to call from anywhere; errors are ignored (a
// parent that is gone takes the child with it).
void ReportToParent(int reportFd, char why);

class OutputProcess {
 public:
  // Starts the program (the file /proc/self/exe names) with these arguments and, after them, the
  // child's end of the report pipe as "--report-fd N". Null, with a one-line reason in *error and
  // nothing left open, when it cannot be started.
  static std::unique_ptr<OutputProcess> Start(const std::vector<std::string>& args,
                                              const std::string& output, std::string* error);
  ~OutputProcess();
  OutputProcess(const OutputProcess&) = delete;
  OutputProcess& operator=(const OutputProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  int reportFd() const { return report_; }
  // Reads what the child said; false at the end of the pipe.
  bool ReadReport();
  // What it said last, 0 for nothing.
  char said() const { return said_; }
  // Asks it to end (SIGTERM), or makes it (SIGKILL), while it has not been reaped.
  void Signal(int signal) const;
  // It ended (and was reaped): reads what it said last; it is no longer running.
  void Ended();
  // Its standard error, which the parent says for it (each line of its children's once).
  int errorsFd() const { return errors_; }
  // The whole lines it wrote there since the last call; at the end of the pipe, the rest too.
  std::vector<std::string> TakeErrorLines();

 private:
  OutputProcess(std::string output, pid_t pid, int report, int errors);

  std::string output_;
  pid_t pid_;
  int report_;
  int errors_;
  std::string partial_;  // of a line not yet ended
  char said_ = 0;
};

}  // namespace platform::output_processes
