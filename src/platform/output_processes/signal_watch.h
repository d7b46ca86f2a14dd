// The signals that end the parent of the outputs' processes (SIGTERM, SIGINT, SIGHUP) and
// SIGCHLD, taken through a descriptor it polls beside its connection: blocked for the whole
// process while it lives (the children unblock them before they run the program).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::output_processes {

class SignalWatch {
 public:
  // Null with a one-line reason in *error, nothing blocked, when the descriptor cannot be made.
  static std::unique_ptr<SignalWatch> Make(std::string* error);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int fd() const { return fd_; }
  // The ending signals that came since the last call, oldest first; a SIGCHLD only wakes.
  std::vector<int> Take();

 private:
  explicit SignalWatch(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform::output_processes
