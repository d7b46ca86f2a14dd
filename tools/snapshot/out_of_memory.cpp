#include "out_of_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>

#include "interrupt.h"
#include "progress.h"

namespace snapshot::out_of_memory {
namespace {

// Written before anything can fail, read when nothing may be allocated any more.
char line[512];
std::size_t lineLength = 0;
std::terminate_handler previous = nullptr;

void OnTerminate() {
  bool outOfMemory = false;
  try {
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
    EndProgressLine();
    if (write(STDERR_FILENO, line, lineLength) < 0) _exit(2);
    _exit(2);
  }
  if (previous != nullptr) previous();
  std::abort();
}

}  // namespace

void Install(const std::string& message) {
  const std::string text = "huewhirl-snapshot: " + message + "\n";
  lineLength = std::min(text.size(), sizeof line);
  std::memcpy(line, text.data(), lineLength);
  line[lineLength - 1] = '\n';
  previous = std::set_terminate(OnTerminate);
}

}  // namespace snapshot::out_of_memory
