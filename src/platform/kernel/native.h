// What the kernel services need of the system under them, one file a system (kernel/posix/,
// kernel/win32/); the build picks the one for its target. Nothing above the kernel sees these.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform::kernel::native {

// What a started thread runs: the kernel's own (kernel/thread.cpp), with the argument given.
void RunThread(void* argument);

// Starts RunThread(argument) on a detached thread whose stack holds at least stackBytes, rounded
// up to what the system and its C library need. 0, or an errno value when it cannot start.
int StartThread(void* argument, std::size_t stackBytes);

// Once a thread: end(value) runs on it as it ends, however it was started (the process's end
// runs none). end is the same function at every call.
void AtThreadEnd(void (*end)(std::uint64_t value), std::uint64_t value);

// Blocks the calling thread for at least length.
void Sleep(std::chrono::microseconds length);

// Ends every thread at once and the process with status; runs no static destructor that could
// race a thread still running. Standard streams are flushed by the caller.
[[noreturn]] void EndProcess(int status);

}  // namespace platform::kernel::native
