#include "output_processes/every_output.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "common/message_line.h"
#include "driver/display_lost.h"
#include "output_processes/output_process.h"
#include "output_processes/output_watch.h"
#include "output_processes/restart_budget.h"
#include "output_processes/signal_watch.h"

namespace platform::output_processes {
namespace {

// How long the outputs' processes have to close after they were asked to.
constexpr int kEndingMs = 3000;

std::string HowItEnded(int status) {
  return WIFSIGNALED(status) ? std::string("by signal ") + strsignal(WTERMSIG(status))
                             : "with status " + std::to_string(WEXITSTATUS(status));
}

class Parent {
 public:
  explicit Parent(const EveryOutputRun& run) : run_(run) {}
  int Run();

 private:
  // Start-up: each false with its line said and status_ set.
  bool Connect();
  bool WatchSignals();
  bool StartOutputs();
  // Until the end: the outputs followed, what the children say heard, what ended reaped.
  void Loop();
  void Follow();
  void Start(uint32_t id, const std::string& name);
  void ReadReports(const std::vector<OutputProcess*>& reporting, const std::vector<pollfd>& fds);
  // Says what a child wrote on its standard error, each line once for all of them: a failure
  // they share (a presenter that cannot start on any output) is one line.
  void Relay(OutputProcess& process);
  // One that was asked to end has ended: what it still wrote is said.
  void Forget(pid_t pid);
  // Reaps what ended; sets end_ and status_ when that ends everything.
  void Reap();
  void Ended(uint32_t id, std::unique_ptr<OutputProcess> process, int status);
  // A process that died unasked (killed, crashed) starts again, a few times a minute.
  void Restart(uint32_t id, const OutputProcess& process, int status);
  // Asks every running process to end and waits for them, killing what stays too long.
  void EndAll();
  // Ends the process by the signal that ended the run, if one did.
  void EndBySignal() const;

  const EveryOutputRun& run_;
  std::unique_ptr<OutputWatch> watch_;
  std::unique_ptr<SignalWatch> signals_;
  std::map<uint32_t, std::unique_ptr<OutputProcess>> processes_;  // by the output's id
  std::vector<std::unique_ptr<OutputProcess>> leaving_;           // asked to end, not reaped yet
  std::set<std::string> said_;                  // the children's lines said so far
  std::map<uint32_t, RestartBudget> restarts_;  // by the output's id
  bool end_ = false;
  int status_ = 0;
  int signal_ = 0;  // the signal that ends it, if one does
};

int Parent::Run() {
  if (!Connect() || !WatchSignals() || !StartOutputs()) return status_;
  Loop();
  EndAll();
  // Said here once, whether this connection or an output's process saw the compositor go first.
  if (status_ == driver::kDisplayLostResult) {
    WriteMessageLine(driver::DisplayLostLine(watch_->displayName().c_str()));
  }
  EndBySignal();
  return status_;
}

bool Parent::Connect() {
  std::string error;
  bool lost = false;
  watch_ = OutputWatch::Connect(&error, &lost);
  if (watch_) return true;
  WriteMessageLine(error);
  status_ = lost ? driver::kDisplayLostResult : 2;
  return false;
}

bool Parent::WatchSignals() {
  std::string error;
  signals_ = SignalWatch::Make(&error);
  if (signals_) return true;
  WriteMessageLine(error);
  status_ = 2;
  return false;
}

bool Parent::StartOutputs() {
  Follow();
  if (end_) return false;
  if (!run_.only.empty() && processes_.empty()) {
    WriteMessageLine("no output " + Quote(run_.only) + " on the Wayland display " +
                     Quote(watch_->displayName()));
    status_ = 2;
    return false;
  }
  return true;
}

void Parent::Loop() {
  while (!end_) {
    std::vector<pollfd> fds = {{watch_->fd(), POLLIN, 0}, {signals_->fd(), POLLIN, 0}};
    std::vector<OutputProcess*> reporting;
    for (auto& [id, process] : processes_) {
      if (process->reportFd() < 0) continue;
      fds.push_back({process->reportFd(), POLLIN, 0});
      reporting.push_back(process.get());
    }
    std::vector<OutputProcess*> writing;
    for (auto& [id, process] : processes_) {
      if (process->errorsFd() < 0) continue;
      fds.push_back({process->errorsFd(), POLLIN, 0});
      writing.push_back(process.get());
    }
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    // What the children said first: a child that reported and ended is reaped knowing why.
    ReadReports(reporting, fds);
    for (std::size_t i = 0; i < writing.size(); ++i) {
      if (fds[2 + reporting.size() + i].revents != 0) Relay(*writing[i]);
    }
    if (fds[1].revents != 0) {
      for (int signal : signals_->Take()) {
        if (signal_ == 0) signal_ = signal;
        end_ = true;
      }
      Reap();
    }
    if (!end_ && fds[0].revents != 0) {
      if (!watch_->Dispatch()) {
        status_ = driver::kDisplayLostResult;
        end_ = true;
      }
      Follow();
    }
  }
}

void Parent::Follow() {
  for (const OutputChange& change : watch_->TakeChanges()) {
    if (!run_.only.empty() && change.name != run_.only) continue;
    if (change.added) {
      Start(change.id, change.name);
      continue;
    }
    restarts_.erase(change.id);
    auto found = processes_.find(change.id);
    if (found == processes_.end()) continue;
    found->second->Signal(SIGTERM);
    leaving_.push_back(std::move(found->second));
    processes_.erase(found);
  }
}

void Parent::Start(uint32_t id, const std::string& name) {
  std::vector<std::string> args = run_.args;
  args.push_back("--output");
  args.push_back(name);
  std::string error;
  auto process = OutputProcess::Start(args, name, &error);
  if (!process) {
    WriteMessageLine(error);
    end_ = true;
    status_ = 2;
    return;
  }
  processes_[id] = std::move(process);
}

void Parent::ReadReports(const std::vector<OutputProcess*>& reporting,
                         const std::vector<pollfd>& fds) {
  for (std::size_t i = 0; i < reporting.size(); ++i) {
    if (fds[i + 2].revents == 0) continue;
    reporting[i]->ReadReport();
    if (reporting[i]->said() == kReportInput && run_.endsOnInput) end_ = true;
  }
}

void Parent::Relay(OutputProcess& process) {
  for (const std::string& line : process.TakeErrorLines()) {
    if (!said_.insert(line).second) continue;
    // Whole, as the child wrote it: "huewhirl-saver: ..." in one write.
    for (std::size_t done = 0; done < line.size();) {
      const ssize_t put = write(STDERR_FILENO, line.data() + done, line.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
  }
}

void Parent::Forget(pid_t pid) {
  for (auto it = leaving_.begin(); it != leaving_.end(); ++it) {
    if ((*it)->pid() != pid) continue;
    Relay(**it);
    leaving_.erase(it);
    return;
  }
}

void Parent::Reap() {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    Forget(pid);
    for (auto it = processes_.begin(); it != processes_.end(); ++it) {
      if (it->second->pid() != pid) continue;
      const uint32_t id = it->first;
      auto process = std::move(it->second);
      processes_.erase(it);
      Ended(id, std::move(process), status);
      break;
    }
  }
}

void Parent::Ended(uint32_t id, std::unique_ptr<OutputProcess> process, int status) {
  process->Ended();
  Relay(*process);
  const char said = process->said();
  if (said == kReportInput && run_.endsOnInput) {
    end_ = true;
    return;
  }
  if (said == kReportGone || said == kReportInput) return;
  if (status_ == driver::kDisplayLostResult) return;  // the compositor went: its process too
  if (end_) return;                                   // asked to end with the others
  if (said == kReportLost) {
    status_ = driver::kDisplayLostResult;
    end_ = true;
    return;
  }
  // Whatever it died of, a compositor that went is the end (its process may have failed to
  // connect, or died in a driver, before it could say so).
  if (!watch_->Alive()) {
    status_ = driver::kDisplayLostResult;
    end_ = true;
    return;
  }
  if (said == kReportNoDisplay) {
    WriteMessageLine("the process for output " + Quote(process->output()) +
                     " cannot connect to the Wayland display " + Quote(watch_->displayName()));
    status_ = 2;
    end_ = true;
    return;
  }
  if (WIFSIGNALED(status)) {
    Restart(id, *process, status);
    return;
  }
  // It failed and ended by itself: what failed there fails on the next try too.
  WriteMessageLine("the process for output " + Quote(process->output()) + " ended " +
                   HowItEnded(status));
  status_ = 2;
  end_ = true;
}

void Parent::Restart(uint32_t id, const OutputProcess& process, int status) {
  Follow();
  if (end_ || !watch_->Has(id)) return;  // unplugged meanwhile
  if (!restarts_[id].Spend(MonotonicMs())) {
    WriteMessageLine("the process for output " + Quote(process.output()) + " ended " +
                     HowItEnded(status) + ", " + std::to_string(kRestartsPerMinute + 1) +
                     " times in a minute: that output is left without the figure");
    // Nothing left to show: the run has failed.
    if (processes_.empty()) {
      status_ = 2;
      end_ = true;
    }
    return;
  }
  Start(id, process.output());
}

void Parent::EndAll() {
  for (auto& [id, process] : processes_) {
    process->Signal(SIGTERM);
    leaving_.push_back(std::move(process));
  }
  processes_.clear();
  const long deadline = MonotonicMs() + kEndingMs;
  bool killed = false;
  while (!leaving_.empty()) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      Forget(pid);
      continue;
    }
    if (pid < 0) break;  // none left at all
    const long left = deadline - MonotonicMs();
    if (left <= 0 && !killed) {
      for (auto& process : leaving_) process->Signal(SIGKILL);
      killed = true;
    }
    // Woken by the SIGCHLD of the next that ends.
    pollfd fd{signals_->fd(), POLLIN, 0};
    poll(&fd, 1, killed ? 100 : static_cast<int>(left < 100 ? left : 100));
    for (int signal : signals_->Take()) {
      if (signal_ == 0) signal_ = signal;
    }
  }
}

void Parent::EndBySignal() const {
  if (signal_ == 0) return;
  // Ended by the signal itself, as whoever sent it expects.
  signal(signal_, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_);
}

}  // namespace

int RunOnEveryOutput(const EveryOutputRun& run) {
  Parent parent(run);
  return parent.Run();
}

}  // namespace platform::output_processes
