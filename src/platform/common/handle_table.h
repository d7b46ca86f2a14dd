// A fixed table of platform objects addressed by handles that are never reused.
//
// A handle carries its slot in the low byte and a generation above it, so a handle whose object
// was destroyed stays unknown even after the slot is reused. Objects live as long as the
// process, which keeps a late call on a stale handle away from freed memory; each call holds the
// object's own lock, so destroying waits for calls in flight.
//
// The layer's lock order, written down here once. A thread holding a lock takes only locks below
// it in this list, never one above:
//   1. the program's drawMutex semaphore (a drawing pass, a cycler tick, WM_DESTROY)
//   2. a presentation space (presentation_space.cpp), while it draws, selects or flushes
//   3. a surface's pels (graphics/surface.h), only while a space rasterizes into them; nothing is
//      taken under it
//   4. a device context (device_context.cpp), while it tells its listener
//   5. a palette (palette.cpp), read by the listener
//   6. a client's pels and colours (window/client_pels.h)
//   7. the headless driver (driver/headless/headless_driver.h), woken
//   8. the program clock of tests and tools (harness/program_clock.cpp)
// Leaves, taken under nothing else and taking nothing: the message queue (window/window_table.h),
// a semaphore's own state (kernel/mutex_sem.cpp), a table's slot search (below). The main thread
// presents with none of 1-5 held and only tries the surface lock (a pass may hold it long).
#pragma once

#include <array>
#include <mutex>
#include <utility>

#include "platform/types.h"

namespace platform {

struct NoSlotExtras {};

// An object of the table: its Fields, a plain struct of what it holds, beside its slot's lock and
// handle (0 while free), and Extras, what stays with the slot (a condition variable, say).
template <typename Fields, typename Extras>
struct Handled : Fields, Extras {
  std::mutex mutex;  // lock order: the list above
  LHANDLE handle = 0;
};

// Each object starts from the fields it is made with, and lets go of them when it is destroyed,
// whatever its slot held before.
template <typename Fields, std::size_t Slots, typename Extras = NoSlotExtras>
class HandleTable {
  static_assert(Slots <= 256);

 public:
  using T = Handled<Fields, Extras>;

  // Claims a free slot for an object holding fields: its new handle, or 0 when the table is full.
  LHANDLE Create(Fields fields) {
    std::lock_guard table_lock(table_mutex_);
    for (std::size_t i = 0; i < Slots; ++i) {
      std::size_t slot = (next_ + i) % Slots;
      T& candidate = objects_[slot];
      std::lock_guard lock(candidate.mutex);
      if (candidate.handle != 0) continue;
      ULONG generation = ++generations_[slot] & 0xFFFFFF;
      if (generation == 0) generation = generations_[slot] = 1;
      candidate.handle = (generation << 8) | static_cast<ULONG>(slot);
      static_cast<Fields&>(candidate) = std::move(fields);
      next_ = slot + 1;
      return candidate.handle;
    }
    return 0;
  }

  // Destroys a live object, held locked: its handle names nothing from here on, and what it held
  // is let go of now.
  static void Destroy(T& object) {
    static_cast<Fields&>(object) = Fields{};
    object.handle = 0;
  }

  // The same for the object named by handle; false when it names nothing live.
  bool Destroy(LHANDLE handle) {
    std::unique_lock<std::mutex> lock;
    T* object = Lock(handle, lock);
    if (object != nullptr) Destroy(*object);
    return object != nullptr;
  }

  // The object named by handle, locked, or nullptr when the handle names nothing live.
  T* Lock(LHANDLE handle, std::unique_lock<std::mutex>& lock) {
    if (handle == 0) return nullptr;
    std::size_t slot = handle & 0xFF;
    if (slot >= Slots) return nullptr;
    T& object = objects_[slot];
    std::unique_lock object_lock(object.mutex);
    if (object.handle != handle) return nullptr;
    lock = std::move(object_lock);
    return &object;
  }

  // Calls visit(object) for every live object, each under its own lock.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    for (T& object : objects_) {
      std::lock_guard lock(object.mutex);
      if (object.handle != 0) visit(object);
    }
  }

 private:
  std::mutex table_mutex_;
  std::array<T, Slots> objects_{};
  std::array<ULONG, Slots> generations_{};
  std::size_t next_ = 0;
};

}  // namespace platform
