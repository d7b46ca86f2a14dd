#include "driver/win32/saver_command.h"

#include <cctype>
#include <cstdlib>

#include "common/message_line.h"

namespace platform::driver::win32 {
namespace {

// A window's number, decimal as Windows writes it (hex with 0x too); false when it is not one.
bool WindowNumber(const std::string& text, std::uintptr_t* window) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != '\0' || value == 0) return false;
  *window = static_cast<std::uintptr_t>(value);
  return true;
}

}  // namespace

bool ParseSaverCommand(const std::vector<std::string>& args, SaverCommand* command,
                       std::string* error) {
  *command = SaverCommand{};
  if (args.empty()) return true;  // as Windows does: the settings
  const std::string& first = args[0];
  const std::string unknown =
      "unknown argument " + Quote(first) + " (a screen saver takes /s, /p HWND or /c)";
  if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) {
    *error = unknown;
    return false;
  }
  std::string rest = first.substr(2);
  if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
  std::size_t used = 1;
  switch (std::tolower(static_cast<unsigned char>(first[1]))) {
    case 's':
      if (first.size() != 2) {
        *error = unknown;
        return false;
      }
      command->mode = SaverCommand::Mode::kFullScreen;
      break;
    case 'p':
      command->mode = SaverCommand::Mode::kPreview;
      if (rest.empty() && args.size() > 1) rest = args[used++];
      if (!WindowNumber(rest, &command->window)) {
        *error = "/p needs the number of the window to draw in, not " + Quote(rest);
        return false;
      }
      break;
    case 'c':
      // The settings, owned by the window given; by none when it gives none Windows knows.
      command->mode = SaverCommand::Mode::kSettings;
      if (!WindowNumber(rest, &command->window)) command->window = 0;
      break;
    default:
      *error = unknown;
      return false;
  }
  if (args.size() > used) {
    *error = "unexpected argument " + Quote(args[used]);
    return false;
  }
  return true;
}

}  // namespace platform::driver::win32
