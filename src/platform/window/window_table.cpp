/*
 * Keeps windows in a map ordered by handle and posted messages in a first-in, first-out queue. The
 * map owns its entries, so the pointers and references handed out last until Remove erases that
 * handle. Each queue operation holds the mutex for its whole length; the table takes no lock.
 */
#include "window/window_table.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/message_line.h"
#include "window/main_loop_wake.h"

namespace platform::window {

WindowEntry& WindowTable::Add(Kind kind) {
  auto window = std::make_unique<WindowEntry>();
  window->handle = next_++;
  window->kind = kind;
  // Taken before the move empties window: the entry itself stays where it is on the heap, so the
  // reference remains good.
  WindowEntry& added = *window;
  windows_.emplace(added.handle, std::move(window));
  return added;
}

WindowEntry* WindowTable::Find(HWND handle) {
  auto it = windows_.find(handle);
  return it != windows_.end() ? it->second.get() : nullptr;
}

void WindowTable::Remove(HWND handle) {
  windows_.erase(handle);
}

// Goes by ascending handle: with 0x101 and 0x103 both invalid, 0x101 is returned until its flag is
// cleared or it is removed.
HWND WindowTable::FirstInvalid() const {
  for (const auto& [handle, window] : windows_) {
    if (window->invalid) return handle;
  }
  return NULLHANDLE;
}

bool MessageQueue::Post(const QMSG& message) {
  std::lock_guard lock(mutex_);
  try {
    messages_.push_back(message);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool MessageQueue::Take(QMSG& message) {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return false;
  message = messages_.front();
  messages_.pop_front();
  return true;
}

void MessageQueue::Clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
}

// Never destroyed: other threads may post until the process ends.
WindowTable& Windows() {
  static auto& table = *new WindowTable;
  return table;
}

MessageQueue& Queue() {
  static auto& queue = *new MessageQueue;
  return queue;
}

driver::Driver& CurrentDriver() {
  driver::Driver* driver = driver::InstalledDriver();
  if (driver == nullptr) {
    WriteMessageLine("no display driver is installed");
    std::abort();
  }
  return *driver;
}

void WakeMainLoop() {
  CurrentDriver().Wake();
}

}  // namespace platform::window
