// While one lives, threads made on this one start with every signal blocked: the program's
// signals are for its own threads to take (POSIX; Windows has no signals to hold, its console's
// events come on a thread of the system's). One file a system: common/posix/, common/win32/.
#pragma once

#include <cstdint>

namespace platform {

class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  alignas(8) std::uint8_t before_[128];  // the mask before, a sigset_t on POSIX
};

}  // namespace platform
