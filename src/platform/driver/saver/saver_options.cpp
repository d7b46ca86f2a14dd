#include "driver/saver/saver_options.h"

#include <cctype>
#include <cstdint>

namespace platform::driver::saver {

const char* const kSaverUsage =
    "Usage: huewhirl-saver [--window | --root | --window-id ID] [--display NAME] [--fps]\n"
    "                      [--delay USEC]\n"
    "       huewhirl-saver --overlay | --background [--output NAME] [--delay USEC]\n"
    "Shows Huewhirl's palette animation as an X11 display hack, or on Wayland as a screen\n"
    "saver or a live wallpaper.\n"
    "  --window         a window of its own, to try it out (the default)\n"
    "  --root           the window in XSCREENSAVER_WINDOW when set (how screen saver daemons\n"
    "                   run their hacks), else the root window\n"
    "  --window-id ID   the window with this id, decimal or 0x hex; wins over --root and\n"
    "                   --window\n"
    "  --display NAME   the X display to use instead of DISPLAY\n"
    "  --overlay        Wayland: over every output, until the first key, button, touch or\n"
    "                   pointer move (swayidle -w timeout 300 'huewhirl-saver --overlay')\n"
    "  --background     Wayland: under the windows of every output, a live wallpaper\n"
    "  --output NAME    with --overlay or --background: that output alone (HDMI-A-1)\n"
    "  --fps            the pictures shown a second, in the bottom-left corner\n"
    "  --delay USEC     microseconds between two turns of the colours, 1000 to 1000000\n"
    "                   (20000: about fifty a second)\n"
    "  --help           this text\n"
    "Every option may also be written with one dash. It ends on SIGTERM, SIGINT or SIGHUP, or\n"
    "when its window is destroyed. The Wayland layers need a compositor with the layer shell\n"
    "(sway, KDE Plasma).\n";

namespace {

// Decimal digits only, at most `limit`; false for anything else.
bool ParseDecimal(const std::string& text, std::uint64_t limit, std::uint64_t* out) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > limit) return false;
  }
  *out = value;
  return true;
}

}  // namespace

bool ParseWindowId(const std::string& text, unsigned long* id) {
  // X resource ids have 29 bits; anything past 32 is not an id at all.
  constexpr std::uint64_t kLimit = 0xFFFFFFFFu;
  std::uint64_t value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (std::size_t at = 2; at < text.size(); ++at) {
      const unsigned char c = static_cast<unsigned char>(text[at]);
      if (!std::isxdigit(c)) return false;
      const unsigned digit =
          std::isdigit(c) ? c - '0' : static_cast<unsigned>(std::tolower(c) - 'a' + 10);
      value = value * 16 + digit;
      if (value > kLimit) return false;
    }
  } else if (!ParseDecimal(text, kLimit, &value)) {
    return false;
  }
  if (value == 0) return false;
  *id = static_cast<unsigned long>(value);
  return true;
}

namespace {

// "--name" and the display hacks' single-dash "-name" are the same option.
std::string OptionName(const std::string& arg) {
  if (arg.rfind("--", 0) == 0) return arg.substr(2);
  if (arg.size() > 1 && arg[0] == '-') return arg.substr(1);
  return {};
}

bool ParseDelay(const std::string& text, long* delayUs) {
  std::uint64_t value = 0;
  if (!ParseDecimal(text, kMaxDelayUs, &value) || value < kMinDelayUs) return false;
  *delayUs = static_cast<long>(value);
  return true;
}

}  // namespace

bool ParseSaverOptions(const std::vector<std::string>& args, SaverOptions* options,
                       std::string* error) {
  *options = SaverOptions{};
  bool root = false;
  bool own = false;
  bool idGiven = false;
  bool overlay = false;
  bool background = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = OptionName(arg);
    std::string value;
    bool hasValue = false;
    if (const auto equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      hasValue = true;
    }
    if (!hasValue && (name == "help" || arg == "-h")) {
      options->help = true;
      continue;
    }
    if (!hasValue && name == "root") {
      root = true;
      continue;
    }
    if (!hasValue && name == "window") {
      own = true;
      continue;
    }
    if (!hasValue && name == "overlay") {
      overlay = true;
      continue;
    }
    if (!hasValue && name == "background") {
      background = true;
      continue;
    }
    if (!hasValue && name == "fps") {
      options->fps = true;
      continue;
    }
    if (name != "window-id" && name != "display" && name != "delay" && name != "output" &&
        name != "report-fd") {
      *error = "unknown option '" + arg + "' (see --help)";
      return false;
    }
    const char* wanted = name == "window-id"   ? "a window id (decimal or 0x hex)"
                         : name == "display"   ? "an X display name"
                         : name == "output"    ? "an output's name"
                         : name == "report-fd" ? "a file descriptor"
                                               : "a delay in microseconds";
    if (!hasValue) {
      if (i + 1 == args.size()) {
        *error = arg + " needs " + wanted;
        return false;
      }
      value = args[++i];
    }
    if (name == "display" || name == "output") {
      if (value.empty()) {
        *error = arg + " needs " + wanted;
        return false;
      }
      (name == "display" ? options->display : options->output) = value;
    } else if (name == "report-fd") {
      std::uint64_t fd = 0;
      if (!ParseDecimal(value, 1 << 20, &fd)) {
        *error = arg + " needs " + wanted;
        return false;
      }
      options->reportFd = static_cast<int>(fd);
    } else if (name == "delay") {
      if (!ParseDelay(value, &options->delayUs)) {
        *error = "not a delay: '" + value + "' (microseconds, " + std::to_string(kMinDelayUs) +
                 " to " + std::to_string(kMaxDelayUs) + ")";
        return false;
      }
    } else {
      unsigned long id = 0;
      if (!ParseWindowId(value, &id)) {
        *error = "not a window id: '" + value + "' (decimal or 0x hex, not 0)";
        return false;
      }
      if (idGiven && id != options->windowId) {
        *error = "two windows to draw in (" + arg + " " + value + "): give one --window-id";
        return false;
      }
      idGiven = true;
      options->windowId = id;
    }
  }
  if (overlay && background) {
    *error = "--overlay and --background are two layers: give one";
    return false;
  }
  if (overlay || background) {
    if (idGiven || root || own) {
      *error = std::string("--") + (overlay ? "overlay" : "background") +
               " is a Wayland layer on every output: it takes no X11 window (--window, --root, "
               "--window-id)";
      return false;
    }
    if (options->fps) {
      *error = "--fps shows in X11 windows only, not on a Wayland layer";
      return false;
    }
    options->target = overlay ? Target::Overlay : Target::Background;
    return true;
  }
  if (!options->output.empty() || options->reportFd >= 0) {
    *error = "--output names the output of a layer: give --overlay or --background too";
    return false;
  }
  if (idGiven) {
    options->target = Target::WindowId;
  } else if (root && own) {
    *error = "more than one window to draw in: give one of --window, --root and --window-id";
    return false;
  } else if (root) {
    options->target = Target::Root;
  }
  return true;
}

bool ChooseWindow(const SaverOptions& options, const char* daemonWindow, WindowChoice* choice,
                  std::string* error) {
  *choice = WindowChoice{};
  switch (options.target) {
    case Target::OwnWindow:
      return true;
    case Target::WindowId:
      choice->source = WindowSource::Given;
      choice->id = options.windowId;
      return true;
    case Target::Root:
      break;
    case Target::Overlay:
    case Target::Background:
      return true;  // no X11 window
  }
  if (daemonWindow == nullptr || *daemonWindow == '\0') {
    choice->source = WindowSource::Root;
    return true;
  }
  if (!ParseWindowId(daemonWindow, &choice->id)) {
    *error = std::string("XSCREENSAVER_WINDOW is not a window id: '") + daemonWindow + "'";
    return false;
  }
  choice->source = WindowSource::Daemon;
  return true;
}

}  // namespace platform::driver::saver
