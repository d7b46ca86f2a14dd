/*
 * Keeps a message in static storage and hooks std::terminate, so that an uncaught out-of-memory
 * exception ends in that message and status 2, and other terminations go on to the earlier
 * handler.
 */
#include "out_of_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>

#include "common/message_line.h"
#include "interrupt.h"
#include "progress.h"

namespace snapshot::out_of_memory {
namespace {

// Written before anything can fail, read when nothing may be allocated any more.
char text[512];
std::size_t textLength = 0;
std::terminate_handler previous = nullptr;

void OnTerminate() {
  bool outOfMemory = false;
  try {
    // Null when std::terminate was called with no exception in flight; the flag then stays false.
    if (const std::exception_ptr current = std::current_exception()) {
      std::rethrow_exception(current);
    }
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::system_error& error) {
    // A thread whose stack could not be had.
    outOfMemory = error.code() == std::errc::resource_unavailable_try_again ||
                  error.code() == std::errc::not_enough_memory;
  } catch (...) {
  }
  if (outOfMemory) {
    interrupt::RemoveArmed();
    // An open progress line has no newline yet; the message would run on from it.
    EndProgressLine();
    platform::WriteMessageLine({text, textLength});
    _exit(2);
  }
  if (previous != nullptr) previous();
  std::abort();
}

}  // namespace

void Install(const std::string& message) {
  // No terminator is stored: 600 bytes are cut to 512, and textLength says so.
  textLength = std::min(message.size(), sizeof text);
  std::memcpy(text, message.data(), textLength);
  // A second call would make OnTerminate its own previous, calling itself without end.
  previous = std::set_terminate(OnTerminate);
}

}  // namespace snapshot::out_of_memory
