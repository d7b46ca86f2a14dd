// The display hack's command line and environment, as screen saver daemons on X11 call their
// hacks: what they ask for, without a server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::driver::saver {

enum class Target {
  OwnWindow,  // a plain window of its own, for trying it out (--window, or no option)
  Root,       // the daemon's window (XSCREENSAVER_WINDOW), else the root window (--root)
  WindowId,   // a window given by id (--window-id ID)
};

// The pause between two turns of the ring that --delay sets, in microseconds: the settings'
// Speed slider spans the same. From a turn a millisecond, faster than any screen shows, to ten
// a second, past which the colours step rather than flow; a wider span would leave the slider's
// useful part a sliver at one end.
inline constexpr long kDefaultDelayUs = 20000;
inline constexpr long kMinDelayUs = 1000;
inline constexpr long kMaxDelayUs = 100000;

struct SaverOptions {
  Target target = Target::OwnWindow;
  unsigned long windowId = 0;  // for Target::WindowId
  std::string display;         // --display NAME; empty: the DISPLAY variable's
  bool fps = false;            // --fps: show the frame rate
  long delayUs = kDefaultDelayUs;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program's name; every option takes one dash or two, and a value
// after a space or '='. An explicit --window-id wins over --root and --window (a daemon's preview
// adds it to the configured line). False, with a one-line reason in *error, for an unknown option,
// a missing or malformed value, two different ids, or both --root and --window without an id.
bool ParseSaverOptions(const std::vector<std::string>& args, SaverOptions* options,
                       std::string* error);

// How the program's sleeps scale (ScaleSleeps) so that its tick of tickMs lasts delayUs.
struct SleepRatio {
  std::uint32_t numerator;
  std::uint32_t denominator;
};
SleepRatio TickRatio(long delayUs, unsigned tickMs);

// A window id, in decimal or in hex after 0x; false for anything else, 0 included (no window).
bool ParseWindowId(const std::string& text, unsigned long* id);

enum class WindowSource {
  Given,   // --window-id
  Daemon,  // XSCREENSAVER_WINDOW, with --root
  Root,    // the screen's root window, with --root and no daemon
  Own,     // a window of its own
};

struct WindowChoice {
  WindowSource source = WindowSource::Own;
  unsigned long id = 0;  // for Given and Daemon
};

// Which window the options and XSCREENSAVER_WINDOW (null or empty when unset) name. False, with
// a one-line reason in *error, when --root meets a variable that holds no window id.
bool ChooseWindow(const SaverOptions& options, const char* daemonWindow, WindowChoice* choice,
                  std::string* error);

extern const char* const kSaverUsage;
// The --version line.
extern const char* const kSaverVersion;

}  // namespace platform::driver::saver
