#include <windows.h>

#include <cerrno>
#include <cstring>

#include "common/message_line.h"

namespace platform {
namespace {

// The program's file name without its folder and extension, as argv[0] names it on Linux.
std::string_view ProgramName(char (&buffer)[MAX_PATH]) {
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string_view name(buffer, length < MAX_PATH ? length : 0);
  if (const auto slash = name.find_last_of("\\/"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
    name = name.substr(0, dot);
  }
  return name;
}

void WriteAll(HANDLE out, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
        put == 0) {
      return;
    }
    bytes.remove_prefix(put);
  }
}

}  // namespace

void WriteMessageLine(std::string_view text) {
  const int saved = errno;
  const DWORD savedError = GetLastError();
  // A program of the windows subsystem started from a desktop has no standard error at all.
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    char path[MAX_PATH];
    const std::string_view name = ProgramName(path);
    // One write, so that lines of two processes on one console do not mix; a line too long for
    // the buffer goes in pieces.
    char line[1024];
    const std::size_t length = name.size() + 2 + text.size() + 1;
    if (length <= sizeof line) {
      std::memcpy(line, name.data(), name.size());
      std::memcpy(line + name.size(), ": ", 2);
      std::memcpy(line + name.size() + 2, text.data(), text.size());
      line[length - 1] = '\n';
      WriteAll(out, {line, length});
    } else {
      WriteAll(out, name);
      WriteAll(out, ": ");
      WriteAll(out, text);
      WriteAll(out, "\n");
    }
  }
  SetLastError(savedError);
  errno = saved;
}

}  // namespace platform
