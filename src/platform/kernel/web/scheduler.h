// The web's cooperative kernel: a page served as plain files has one thread and may not block
// it, so the program's threads are fibers (Asyncify) that run in turn on it. A thread runs until
// it waits (a semaphore, a sleep, its driver's events) or ends; then the next ready one runs, and
// when none is, control goes back to the browser until an event or a deadline. Nothing runs
// between two waits of a thread, so the platform's own locks are never contended.
//
// Time: on a page the kernel's clock moves with the display's frames (requestAnimationFrame), so
// sleeps end in the frame that shows what they lead to, and a page nobody sees (hidden: no
// frames) wakes no thread. Elsewhere (node) timers move it. Within a run threads take their turns
// in the order of their times: a sleeper at its deadline, a thread made ready at the clock when
// it was; so a frame that comes late (or after the page was hidden) runs every sleep due since in
// turn, each seeing the clock at its own deadline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace platform::kernel::web {

struct Fiber;

// Who owns what: a number per thread, never handed out twice (fibers are reused). 0: nobody;
// kOutside: code running before the first thread (static set-up, a host's main()).
using Token = std::uint64_t;
inline constexpr Token kNobody = 0;
inline constexpr Token kOutside = 1;

// Starts body(parameter) as a new thread, ready to run after the caller's next wait. False when
// memory for its stacks cannot be had.
bool Spawn(void (*body)(ULONG), ULONG parameter, std::size_t stackBytes);

// The running thread, or nullptr outside every thread.
Fiber* Current();
Token TokenOf(const Fiber* fiber);
Token CurrentToken();

// The kernel's clock, in milliseconds.
double Now();
inline constexpr double kNoDeadline = 1e300;
// Parks the calling thread until Ready(it) (true) or until the clock reaches deadline (false).
// Outside every thread there is nothing to give the time to: false at once.
bool Park(double deadline);
// Makes a parked thread run again; nothing for one that is not parked.
void Ready(Fiber* fiber);

// Runs body as the first thread; its result is the exit status when it returns.
void StartFirst(int (*body)());
// Ends the process with status: the host hears of it, and no thread runs again.
[[noreturn]] void EndProcess(int status);

// What the kernel's other parts hear: a thread ended (its semaphores are given up).
void OnThreadEnd(void (*hook)(Token));

}  // namespace platform::kernel::web
