#include "kernel/web/scheduler.h"

#include <emscripten/emscripten.h>
#include <emscripten/fiber.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "common/message_line.h"
#include "kernel/sync_point.h"
#include "kernel/thread_watch.h"

// The page's side of the kernel (scheduler.js).
extern "C" {
void hw_kernel_request_run();
void hw_kernel_run_at(double deadline);
void hw_kernel_end(int status);
double hw_kernel_clock();
}

namespace platform::kernel::web {

struct Fiber {
  emscripten_fiber_t context;
  std::unique_ptr<std::byte[]> stack;
  std::size_t stackBytes = 0;
  std::unique_ptr<std::byte[]> unwind;  // where Asyncify keeps the frames of a parked fiber
  void (*body)(ULONG) = nullptr;
  ULONG parameter = 0;
  int (*first)() = nullptr;
  Token token = kNobody;
  enum class State { Ready, Running, Parked, Ended } state = State::Ready;
  double deadline = kNoDeadline;
  double readyAt = 0;  // the clock when it was made ready: threads run in the order of their times
  bool timedOut = false;
};

namespace {

// Asyncify saves each frame's locals between a fiber's entry and its wait; the program's deepest
// wait (a box's loop inside the window procedure inside the message loop) needs a few KiB.
constexpr std::size_t kUnwindBytes = 64 * 1024;
// The C stack of wasm holds what the compiler could not keep in locals: small, but give room.
constexpr std::size_t kStackFloor = 64 * 1024;
// A turn that comes this long after the kernel's clock (the page was hidden a long time) lets the
// clock skip the rest: the colours flow on at once rather than catch up for long. Shorter
// absences are caught up in full, each sleep in turn.
constexpr double kCatchUpLimitMs = 10000;

struct Kernel {
  emscripten_fiber_t scheduler;
  std::byte schedulerUnwind[4096];
  std::vector<std::unique_ptr<Fiber>> fibers;  // every fiber made, live or ended (reused)
  std::deque<Fiber*> ready;
  Fiber* current = nullptr;
  double clock = 0;
  Token lastToken = kOutside;
  bool running = false;
  bool ended = false;
  int status = 0;
  void (*endHook)(Token) = nullptr;
};

Kernel& kernel() {
  static Kernel* instance = new Kernel;
  return *instance;
}

[[noreturn]] void Fail(const char* what) {
  WriteMessageLine(what);
  std::fflush(nullptr);
  std::abort();
}

void SwitchToScheduler(Fiber& self) {
  emscripten_fiber_swap(&self.context, &kernel().scheduler);
}

void Entry(void* raw) {
  auto& self = *static_cast<Fiber*>(raw);
  if (self.first != nullptr) {
    const int status = self.first();
    EndProcess(status);
  }
  self.body(self.parameter);
  ReachSyncPoint();
  if (auto* watch = WatchingThreads()) watch->ThreadEnded();
  if (kernel().endHook != nullptr) kernel().endHook(self.token);
  self.state = Fiber::State::Ended;
  SwitchToScheduler(self);
  Fail("an ended thread ran again");
}

Fiber* Make(std::size_t stackBytes) {
  Kernel& k = kernel();
  stackBytes = std::max(stackBytes, kStackFloor);
  stackBytes = (stackBytes + 15) / 16 * 16;
  Fiber* fiber = nullptr;
  for (auto& candidate : k.fibers) {
    if (candidate->state == Fiber::State::Ended && candidate->stackBytes >= stackBytes) {
      fiber = candidate.get();
      break;
    }
  }
  if (fiber == nullptr) {
    auto made = std::unique_ptr<Fiber>(new (std::nothrow) Fiber);
    if (!made) return nullptr;
    made->stack.reset(new (std::nothrow) std::byte[stackBytes]);
    made->unwind.reset(new (std::nothrow) std::byte[kUnwindBytes]);
    if (!made->stack || !made->unwind) return nullptr;
    made->stackBytes = stackBytes;
    fiber = made.get();
    k.fibers.push_back(std::move(made));
  }
  fiber->token = ++k.lastToken;
  fiber->state = Fiber::State::Ready;
  fiber->deadline = kNoDeadline;
  fiber->timedOut = false;
  emscripten_fiber_init(&fiber->context, Entry, fiber, fiber->stack.get(), fiber->stackBytes,
                        fiber->unwind.get(), kUnwindBytes);
  return fiber;
}

void Resume(Fiber& fiber) {
  Kernel& k = kernel();
  k.current = &fiber;
  fiber.state = Fiber::State::Running;
  emscripten_fiber_init_from_current_context(&k.scheduler, k.schedulerUnwind,
                                             sizeof k.schedulerUnwind);
  emscripten_fiber_swap(&k.scheduler, &fiber.context);
  k.current = nullptr;
}

Fiber* EarliestParked() {
  Fiber* earliest = nullptr;
  for (auto& fiber : kernel().fibers) {
    if (fiber->state != Fiber::State::Parked || fiber->deadline >= kNoDeadline) continue;
    if (earliest == nullptr || fiber->deadline < earliest->deadline) earliest = fiber.get();
  }
  return earliest;
}

// Moves every sleep by the same amount, so that they keep their order and spacing.
void SkipClock(double to) {
  Kernel& k = kernel();
  const double by = to - k.clock;
  for (auto& fiber : k.fibers) {
    if (fiber->state == Fiber::State::Parked && fiber->deadline < kNoDeadline)
      fiber->deadline += by;
  }
  k.clock = to;
}

// Runs threads until none is ready, in the order of their times: a sleep due by `until` at its
// deadline (the clock then moves to it), a thread made ready at the clock when it was.
void RunUntilIdle(double until) {
  Kernel& k = kernel();
  if (until - k.clock > kCatchUpLimitMs) SkipClock(until);
  while (!k.ended) {
    Fiber* due = EarliestParked();
    if (due != nullptr && due->deadline <= until &&
        (k.ready.empty() || due->deadline < k.ready.front()->readyAt)) {
      k.clock = std::max(k.clock, due->deadline);
      due->timedOut = true;
      Resume(*due);
      continue;
    }
    if (k.ready.empty()) break;
    Fiber* next = k.ready.front();
    k.ready.pop_front();
    Resume(*next);
  }
  k.clock = std::max(k.clock, until);
}

}  // namespace

bool Spawn(void (*body)(ULONG), ULONG parameter, std::size_t stackBytes) {
  Fiber* fiber = Make(stackBytes);
  if (fiber == nullptr) return false;
  fiber->body = body;
  fiber->parameter = parameter;
  fiber->first = nullptr;
  fiber->readyAt = kernel().clock;
  kernel().ready.push_back(fiber);
  if (!kernel().running) hw_kernel_request_run();
  return true;
}

void StartFirst(int (*body)()) {
  Fiber* fiber = Make(kStackFloor * 4);
  if (fiber == nullptr) Fail("cannot start the program's first thread: out of memory");
  fiber->first = body;
  kernel().clock = hw_kernel_clock();
  fiber->readyAt = kernel().clock;
  kernel().ready.push_back(fiber);
  hw_kernel_request_run();
}

Fiber* Current() {
  return kernel().current;
}

Token TokenOf(const Fiber* fiber) {
  return fiber != nullptr ? fiber->token : kOutside;
}

Token CurrentToken() {
  return TokenOf(kernel().current);
}

double Now() {
  return kernel().clock;
}

bool Park(double deadline) {
  Fiber* self = kernel().current;
  if (self == nullptr) return false;
  // Work buffered for a sync point belongs to the thread that buffered it.
  ReachSyncPoint();
  self->state = Fiber::State::Parked;
  self->deadline = deadline;
  self->timedOut = false;
  SwitchToScheduler(*self);
  return !self->timedOut;
}

void Ready(Fiber* fiber) {
  if (fiber == nullptr || fiber->state != Fiber::State::Parked) return;
  fiber->state = Fiber::State::Ready;
  fiber->deadline = kNoDeadline;
  fiber->readyAt = kernel().clock;
  kernel().ready.push_back(fiber);
  if (!kernel().running) hw_kernel_request_run();
}

void EndProcess(int status) {
  Kernel& k = kernel();
  std::fflush(nullptr);
  if (!k.ended) {
    k.ended = true;
    k.status = status;
    hw_kernel_end(status);
  }
  if (Fiber* self = k.current) {
    self->state = Fiber::State::Ended;
    SwitchToScheduler(*self);
  }
  // Outside every thread: leave to the browser without running anything further of this stack.
  emscripten_exit_with_live_runtime();
  std::abort();
}

void OnThreadEnd(void (*hook)(Token)) {
  kernel().endHook = hook;
}

}  // namespace platform::kernel::web

using namespace platform::kernel::web;

// The page runs the kernel from here: after an event (frame false: the clock keeps to the real
// time, no sleep ends) or at a display frame or timer (frame true: sleeps due by `now` end).
extern "C" EMSCRIPTEN_KEEPALIVE void hw_kernel_run(double now, int frame) {
  Kernel& k = kernel();
  if (k.ended || k.running) return;
  k.running = true;
  // An event moves the clock on only up to the first sleep still due, which a frame ends: the
  // sleeper then wakes at its own deadline and keeps its beat.
  if (!frame) {
    const Fiber* due = EarliestParked();
    k.clock = std::max(k.clock, due != nullptr ? std::min(now, due->deadline) : now);
  }
  RunUntilIdle(frame ? now : k.clock);
  k.running = false;
  if (k.ended) return;
  Fiber* next = EarliestParked();
  hw_kernel_run_at(next != nullptr ? next->deadline : -1);
}
