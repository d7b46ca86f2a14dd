#include "kernel/native.h"

#include <process.h>
#include <windows.h>

#include <cerrno>

// Windows 10 1803's; older headers lack the name.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform::kernel::native {
namespace {

unsigned __stdcall Run(void* argument) {
  RunThread(argument);
  return 0;
}

// A waitable timer of its own a sleeping thread: Sleep() rounds up to the system's timer tick,
// 15.6 ms unless someone raised its rate, which would make the 20 ms tick 31 ms.
class SleepTimer {
 public:
  SleepTimer()
      : timer_(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_ALL_ACCESS)) {}
  ~SleepTimer() {
    if (timer_ != nullptr) CloseHandle(timer_);
  }
  SleepTimer(const SleepTimer&) = delete;
  SleepTimer& operator=(const SleepTimer&) = delete;

  // False where the system has no high-resolution timer (before Windows 10 1803).
  bool Wait(std::chrono::microseconds length) {
    if (timer_ == nullptr) return false;
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(length.count()) * 10;  // relative, 100 ns units
    if (!SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) return false;
    return WaitForSingleObject(timer_, INFINITE) == WAIT_OBJECT_0;
  }

 private:
  HANDLE timer_;
};

}  // namespace

int StartThread(void* argument, std::size_t stackBytes) {
  // The stack is reserved whole and committed as it grows; Windows rounds it to 64 KiB.
  if (stackBytes > 0xFFFFFFFFu) return EINVAL;
  const std::uintptr_t thread =
      _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), Run, argument,
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) return errno != 0 ? errno : EAGAIN;
  CloseHandle(reinterpret_cast<HANDLE>(thread));  // detached: nobody joins it
  return 0;
}

void AtThreadEnd(void (*end)(std::uint64_t), std::uint64_t value) {
  // A fiber-local slot's callback runs as every thread ends, however it was started: the C++
  // runtime's thread_local destructors missed a thread's end in a shuffled run of the tests.
  static void (*const ending)(std::uint64_t) = end;
  static const DWORD slot = FlsAlloc([](void* held) {
    if (held != nullptr) ending(reinterpret_cast<std::uintptr_t>(held));
  });
  if (slot != FLS_OUT_OF_INDEXES) FlsSetValue(slot, reinterpret_cast<void*>(value));
}

void Sleep(std::chrono::microseconds length) {
  if (length.count() <= 0) {
    ::Sleep(0);
    return;
  }
  thread_local SleepTimer timer;
  if (timer.Wait(length)) return;
  // Whole milliseconds, rounded up: never shorter than asked.
  ::Sleep(static_cast<DWORD>((length.count() + 999) / 1000));
}

void EndProcess(int status) {
  // Ends the other threads where they are, as _exit does; ExitProcess would let the system's
  // libraries run their detach code with the program's threads gone mid-call.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  for (;;) ::Sleep(INFINITE);
}

}  // namespace platform::kernel::native
