#include "driver/saver/saver_options.h"

#include <cctype>
#include <cstdint>

namespace platform::driver::saver {

const char* const kSaverUsage =
    "Usage: huewhirl-saver [--window | --root | --window-id ID]\n"
    "Shows Huewhirl's palette animation as an X11 display hack.\n"
    "  --window         a window of its own, to try it out (the default)\n"
    "  --root           the window in XSCREENSAVER_WINDOW when set (how screen saver daemons\n"
    "                   run their hacks), else the root window\n"
    "  --window-id ID   the window with this id, decimal or 0x hex\n"
    "  --help           this text\n"
    "It ends on SIGTERM, SIGINT or SIGHUP, or when its window is destroyed.\n";

bool ParseWindowId(const std::string& text, unsigned long* id) {
  std::size_t at = 0;
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    at = 2;
    base = 16;
  }
  if (at == text.size()) return false;
  // X resource ids have 29 bits; anything past 32 is not an id at all.
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    unsigned digit;
    if (std::isdigit(c)) {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
    } else {
      return false;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return false;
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

}  // namespace

bool ParseSaverOptions(const std::vector<std::string>& args, SaverOptions* options,
                       std::string* error) {
  *options = SaverOptions{};
  bool targetGiven = false;
  auto setTarget = [&](Target target, const std::string& arg) {
    if (targetGiven) {
      *error = "more than one window to draw in (" + arg +
               "): give one of --window, --root and --window-id";
      return false;
    }
    targetGiven = true;
    options->target = target;
    return true;
  };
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
    if (!hasValue && (name == "root" || name == "window")) {
      if (!setTarget(name == "root" ? Target::Root : Target::OwnWindow, arg)) return false;
      continue;
    }
    if (name == "window-id") {
      if (!hasValue) {
        if (i + 1 == args.size()) {
          *error = arg + " needs a window id (decimal or 0x hex)";
          return false;
        }
        value = args[++i];
      }
      if (!ParseWindowId(value, &options->windowId)) {
        *error = "not a window id: '" + value + "' (decimal or 0x hex, not 0)";
        return false;
      }
      if (!setTarget(Target::WindowId, arg)) return false;
      continue;
    }
    *error = "unknown option '" + arg + "' (see --help)";
    return false;
  }
  return true;
}

}  // namespace platform::driver::saver
