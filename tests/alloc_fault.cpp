/*
 * Replaces global operator new and delete so that a chosen allocation of one thread fails while
 * the rest go to malloc. FailAllocation arms a countdown, the forms of new here consult it through
 * Allocate and Due, and StopFailing disarms it. The state is thread local, so other threads'
 * allocations neither fail nor count.
 */
#include "alloc_fault.h"

#include <cstdlib>
#include <new>

namespace testing_support {
namespace {

thread_local std::size_t countdown = 0;  // 0: nothing armed
thread_local bool onwards = false;
thread_local bool reached = false;

// Whether this allocation is to fail.
bool Due() {
  if (countdown == 0) return false;
  if (countdown > 1) {
    --countdown;
    return false;
  }
  reached = true;
  // With a count of 3, two allocations pass and the third finds 1 and fails; onwards keeps the 1,
  // so later ones fail too.
  if (!onwards) countdown = 0;
  return true;
}

void* Allocate(std::size_t size) {
  if (Due()) return nullptr;
  // Zero bytes become one, because malloc(0) may return null and null here means failure.
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void FailAllocation(std::size_t count, bool onward) {
  countdown = count;
  onwards = onward;
  reached = false;
}

bool StopFailing() {
  countdown = 0;
  return reached;
}

}  // namespace testing_support

void* operator new(std::size_t size) {
  if (void* p = testing_support::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return testing_support::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return testing_support::Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
