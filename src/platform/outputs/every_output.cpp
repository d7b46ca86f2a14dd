/*
 * Runs one child process for each Wayland output that is wanted and ends them all together. Run()
 * polls the compositor, a signal descriptor and the children's reports; Follow() starts or stops a
 * child as its output comes or goes, and Reap() passes children that ended to Ended(), which
 * decides whether that ends the rest. All of them speak through end_, which leaves the loop, and
 * status_ and signal_, which settle how this process itself ends once EndAll() has emptied the
 * list.
 */
#include "outputs/every_output.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "common/message_line.h"
#include "driver/display_lost.h"
#include "outputs/output_process.h"
#include "outputs/output_watch.h"

namespace platform::outputs {
namespace {

// How long the outputs' processes have to close after they were asked to.
constexpr int kEndingMs = 3000;

class Parent {
 public:
  explicit Parent(const EveryOutputRun& run) : run_(run) {}
  int Run();

 private:
  void Follow(const OutputChange& change);
  void Start(uint32_t id, const std::string& name);
  // Reaps what ended; sets end_ and status_ when that ends everything.
  void Reap();
  void Ended(OutputProcess& process, int status);
  // Asks every running process to end and waits for them, killing what stays too long.
  void EndAll();
  int signals_ = -1;
  // Held by reference: the run must outlive the Parent.
  const EveryOutputRun& run_;
  std::map<uint32_t, std::unique_ptr<OutputProcess>> processes_;  // by the output's id
  std::vector<std::unique_ptr<OutputProcess>> leaving_;           // asked to end, not reaped yet
  bool end_ = false;
  int status_ = 0;
  int signal_ = 0;  // the signal that ends it, if one does
};

int Parent::Run() {
  std::string error;
  auto watch = OutputWatch::Connect(&error);
  if (!watch) {
    WriteMessageLine(error);
    return 2;
  }
  sigset_t caught;
  sigemptyset(&caught);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&caught, signal);
  // Blocked before the first child starts, so that the SIGCHLD of one that dies at once waits in
  // the descriptor.
  sigprocmask(SIG_BLOCK, &caught, nullptr);
  signals_ = signalfd(-1, &caught, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals_ < 0) {
    WriteMessageLine(std::string("cannot watch for signals: ") + std::strerror(errno));
    return 2;
  }
  bool seen = false;  // the output --output names
  // With a name asked for, changes of other outputs are dropped here, but one of that name plugged
  // in later still gets its process.
  auto follow = [&] {
    for (const OutputChange& change : watch->TakeChanges()) {
      if (!run_.only.empty() && change.name != run_.only) continue;
      seen = true;
      Follow(change);
    }
  };
  follow();
  // Asked only once, at the start: if the named output goes later, the loop waits for it to come
  // back. No child was started in this case, so there is nothing to end before returning.
  if (!run_.only.empty() && !seen) {
    WriteMessageLine("no output " + Quote(run_.only) + " on the Wayland display " +
                     Quote(watch->displayName()));
    return 2;
  }
  while (!end_) {
    // Built anew each round, as children come and go. The compositor is entry 0, the signals entry
    // 1 and the children follow, so reporting[i] belongs to fds[i + 2]. The plain pointers are
    // used only before Reap() and follow(), which may take the processes away.
    std::vector<pollfd> fds = {{watch->fd(), POLLIN, 0}, {signals_, POLLIN, 0}};
    std::vector<OutputProcess*> reporting;
    for (auto& [id, process] : processes_) {
      if (process->reportFd() < 0) continue;
      fds.push_back({process->reportFd(), POLLIN, 0});
      reporting.push_back(process.get());
    }
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    // What the children said first: a child that reported and ended is reaped knowing why.
    for (std::size_t i = 0; i < reporting.size(); ++i) {
      if (fds[i + 2].revents == 0) continue;
      reporting[i]->ReadReport();
      if (reporting[i]->said() == kReportInput && run_.endsOnInput) end_ = true;
    }
    if (fds[1].revents != 0) {
      signalfd_siginfo info;
      while (read(signals_, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD) continue;
        signal_ = static_cast<int>(info.ssi_signo);
        end_ = true;
      }
      // Comes after the signals are read: if one of them set end_, children found ended in the
      // same round are not reported as failures.
      Reap();
    }
    // Once the end is decided, changes are no longer followed, so no child is started just to be
    // ended.
    if (!end_ && fds[0].revents != 0) {
      if (!watch->Dispatch()) {
        status_ = driver::kDisplayLostResult;
        end_ = true;
      }
      follow();
    }
  }
  EndAll();
  // Said here once, whether this connection or an output's process saw the compositor go first.
  if (status_ == driver::kDisplayLostResult) {
    WriteMessageLine(driver::DisplayLostLine(watch->displayName().c_str()));
  }
  if (signal_ != 0) {
    // Ended by the signal itself, as whoever sent it expects.
    signal(signal_, SIG_DFL);
    // The signal is still blocked from the start of Run(), and raise() alone would leave it
    // pending. Unblocked, it ends the process here, which is why the message above has to be
    // written first.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_);
  }
  return status_;
}

void Parent::Follow(const OutputChange& change) {
  if (change.added) {
    Start(change.id, change.name);
    return;
  }
  auto found = processes_.find(change.id);
  // No entry is left when the output's process ended earlier and was reaped.
  if (found == processes_.end()) return;
  found->second->Signal(SIGTERM);
  // Moved rather than dropped: the process has yet to be reaped, while the map must hold only
  // those whose end still matters.
  leaving_.push_back(std::move(found->second));
  processes_.erase(found);
}

// The child gets the run's own arguments with --output NAME after them. One child that cannot be
// started ends the whole run with status 2.
void Parent::Start(uint32_t id, const std::string& name) {
  std::vector<std::string> args = run_.args;
  args.push_back("--output");
  args.push_back(name);
  auto process = std::make_unique<OutputProcess>(args, name);
  if (!process->running()) {
    WriteMessageLine("cannot start the process for output " + Quote(name) + ": " +
                     std::strerror(errno));
    end_ = true;
    status_ = 2;
    return;
  }
  processes_[id] = std::move(process);
}

void Parent::Reap() {
  // Pending SIGCHLDs merge into one, so a single wake may stand for several children: the loop
  // goes on until waitpid has no more.
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    // A child on this list was asked to go with its output, so its status is not looked at.
    for (auto it = leaving_.begin(); it != leaving_.end(); ++it) {
      if ((*it)->pid() != pid) continue;
      leaving_.erase(it);
      break;
    }
    for (auto it = processes_.begin(); it != processes_.end(); ++it) {
      if (it->second->pid() != pid) continue;
      Ended(*it->second, status);
      processes_.erase(it);
      break;
    }
  }
}

// Weighs one child's end by what it reported before looking at its exit status. Input ends
// everything if the run asks for that; otherwise input or a gone output ends that child alone. A
// lost display or an unexplained end stops all the others.
void Parent::Ended(OutputProcess& process, int status) {
  process.Ended(status);
  if (process.said() == kReportInput && run_.endsOnInput) {
    end_ = true;
    return;
  }
  if (process.said() == kReportGone || process.said() == kReportInput) return;
  if (status_ == driver::kDisplayLostResult)
    return;          // the compositor went: its process goes with it
  if (end_) return;  // asked to end with the others
  if (process.said() == kReportLost) {
    status_ = driver::kDisplayLostResult;
  } else {
    // Even an exit with status 0 comes here when no report explains it.
    WriteMessageLine("the process for output " + Quote(process.output()) + " ended " +
                     (WIFSIGNALED(status) ? std::string("by signal ") + strsignal(WTERMSIG(status))
                                          : "with status " + std::to_string(WEXITSTATUS(status))));
    status_ = 2;
  }
  end_ = true;
}

void Parent::EndAll() {
  for (auto& [id, process] : processes_) {
    process->Signal(SIGTERM);
    leaving_.push_back(std::move(process));
  }
  processes_.clear();
  // Each wait counts as 10 ms, so the kill comes after 300 of them, about 3 s. killed keeps it to
  // one SIGKILL for each child; the loop then goes on until they are reaped.
  int waitedMs = 0;
  bool killed = false;
  while (!leaving_.empty()) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      for (auto it = leaving_.begin(); it != leaving_.end(); ++it) {
        if ((*it)->pid() == pid) {
          leaving_.erase(it);
          break;
        }
      }
      continue;
    }
    if (pid < 0) break;  // none left at all
    if (waitedMs >= kEndingMs && !killed) {
      for (auto& process : leaving_) process->Signal(SIGKILL);
      killed = true;
    }
    // Waiting on the signals rather than sleeping lets a child's SIGCHLD cut the wait short.
    pollfd fd{signals_, POLLIN, 0};
    poll(&fd, 1, 10);
    signalfd_siginfo info;
    while (read(signals_, &info, sizeof info) == sizeof info) {
      // An ending signal that comes during the wait still decides how this process ends, unless an
      // earlier one already does.
      if (info.ssi_signo != SIGCHLD && signal_ == 0) signal_ = static_cast<int>(info.ssi_signo);
    }
    waitedMs += 10;
  }
}

}  // namespace

int RunOnEveryOutput(const EveryOutputRun& run) {
  Parent parent(run);
  return parent.Run();
}

}  // namespace platform::outputs
