// The command line Windows gives a screen saver (.scr): /s full screen, /p HWND a preview in
// that window, /c (or /c:HWND) the settings; no argument is /c. Case, a dash for the slash and
// a colon before the window's number are all as Windows and its users write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::driver::win32 {

struct SaverCommand {
  enum class Mode { kFullScreen, kPreview, kSettings };
  Mode mode = Mode::kSettings;
  std::uintptr_t window = 0;  // /p's window, or /c's owner (0: none)
};

// False, with *error saying what was wrong, for a line that is none of these.
bool ParseSaverCommand(const std::vector<std::string>& args, SaverCommand* command,
                       std::string* error);

}  // namespace platform::driver::win32
