// The display hack's command line, as screen saver daemons on X11 call their hacks.
#pragma once

#include <string>
#include <vector>

namespace platform::driver::saver {

enum class Target {
  OwnWindow,  // a plain window of its own, for trying it out (--window, or no option)
  Root,       // the daemon's window (XSCREENSAVER_WINDOW), else the root window (--root)
  WindowId,   // a window given by id (--window-id ID)
};

struct SaverOptions {
  Target target = Target::OwnWindow;
  unsigned long windowId = 0;  // for Target::WindowId
  bool help = false;
};

// Parses the arguments after the program's name. False, with a one-line reason in *error, for
// an unknown option, a missing or malformed id, or more than one target.
bool ParseSaverOptions(const std::vector<std::string>& args, SaverOptions* options,
                       std::string* error);

// A window id, in decimal or in hex after 0x; false for anything else, 0 included (no window).
bool ParseWindowId(const std::string& text, unsigned long* id);

extern const char* const kSaverUsage;

}  // namespace platform::driver::saver
