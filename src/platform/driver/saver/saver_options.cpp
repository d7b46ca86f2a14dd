/*
 * Turns the command line into SaverOptions and then names the X11 window to draw in, all without
 * opening a display. ParseSaverOptions splits each argument, tries it as a flag and then as an
 * option with a value, and lets SettleTarget weigh the window and layer requests once all are
 * read, so their order does not matter. ChooseWindow works on the settled target afterwards. A
 * failed parse leaves in *options whatever was read before the error, so the result counts only
 * when the call returned true.
 */
#include "driver/saver/saver_options.h"

#include <cctype>
#include <cstdint>

#include "common/message_line.h"

namespace platform::driver::saver {

const char* const kSaverVersion = "huewhirl-saver " HUEWHIRL_VERSION "\n";

// The delay's range and default are spelled out here, so a change to kMinDelayUs, kMaxDelayUs or
// kDefaultDelayUs needs this text changed too. --report-fd is parsed below but not listed, being
// for child processes only.
const char* const kSaverUsage =
    "Usage: huewhirl-saver [--window | --root | --window-id ID] [--display NAME] [--fps]\n"
    "                      [--delay USEC]\n"
    "       huewhirl-saver --overlay | --background [--output NAME] [--delay USEC]\n"
    "       huewhirl-saver --help | --version\n"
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
    "  --delay USEC     microseconds between two turns of the colours, 1000 to 100000\n"
    "                   (20000: fifty a second)\n"
    "  -h, --help       this text\n"
    "  --version        the program's name and version\n"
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
    // Tested after every digit, so value is at most limit before the next multiplication: even
    // with a limit of 0xFFFFFFFF the product stays far inside 64 bits, however long the text.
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
  // Hex needs the prefix and at least one digit: "0x1A" gives 1 * 16 + 10 = 26, while a bare "0x"
  // goes to the decimal branch and fails there at the x. A leading 0 alone does not mean octal:
  // "010" is ten.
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

// "--name" and the display hacks' single-dash "-name" are the same option; a value may follow
// after '='.
struct Option {
  std::string name;
  std::string value;
  bool hasValue = false;
};

// A bare word, "-" and "--" all leave the name empty, which matches no option, so the parser
// reports them as unknown. "--delay=5000" gives the name delay and the value 5000; a later '='
// stays in the value.
Option Split(const std::string& arg) {
  Option option;
  if (arg.rfind("--", 0) == 0) {
    option.name = arg.substr(2);
  } else if (arg.size() > 1 && arg[0] == '-') {
    option.name = arg.substr(1);
  }
  if (const auto equals = option.name.find('='); equals != std::string::npos) {
    option.value = option.name.substr(equals + 1);
    option.name.resize(equals);
    option.hasValue = true;
  }
  return option;
}

// What the options said about the window, settled once all are read.
struct WindowAsked {
  bool root = false;
  // Set only by an explicit --window: the default target is the same window, but must not clash
  // with --root.
  bool own = false;
  bool idGiven = false;
  bool overlay = false;
  bool background = false;
};

// An option without a value; false when name is none.
bool TakeFlag(const std::string& name, const std::string& arg, SaverOptions* options,
              WindowAsked* asked) {
  // -h is matched on the whole argument because Split also turns --h into h, and that spelling is
  // not accepted.
  if (name == "help" || arg == "-h") {
    options->help = true;
  } else if (name == "version") {
    options->version = true;
  } else if (name == "root") {
    asked->root = true;
  } else if (name == "window") {
    asked->own = true;
  } else if (name == "overlay") {
    asked->overlay = true;
  } else if (name == "background") {
    asked->background = true;
  } else if (name == "fps") {
    options->fps = true;
  } else {
    return false;
  }
  return true;
}

struct ValueOption {
  const char* name;
  const char* wanted;  // what its value is, for the line that misses it
};
// Each row needs its branch in SetValue, which takes any name it does not test for as window-id.
constexpr ValueOption kValueOptions[] = {
    {"window-id", "a window id (decimal or 0x hex)"},
    {"display", "an X display name"},
    {"delay", "a delay in microseconds"},
    {"output", "an output's name"},
    {"report-fd", "a file descriptor"},
};

constexpr const char* kReportFdIsTheParents =
    "--report-fd is for the processes huewhirl-saver starts itself, one for each output";

const ValueOption* FindValueOption(const std::string& name) {
  for (const ValueOption& option : kValueOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// ParseDecimal enforces the upper end and the second test the lower: 100000 passes, 100001 and 999
// fail, and *delayUs is left alone on failure.
bool ParseDelay(const std::string& text, long* delayUs) {
  std::uint64_t value = 0;
  if (!ParseDecimal(text, kMaxDelayUs, &value) || value < kMinDelayUs) return false;
  *delayUs = static_cast<long>(value);
  return true;
}

// The value of option, given as arg; false with a one-line reason.
bool SetValue(const ValueOption& option, const std::string& arg, const std::string& value,
              SaverOptions* options, WindowAsked* asked, std::string* error) {
  const std::string name = option.name;
  if (name == "display" || name == "output") {
    if (value.empty()) *error = arg + " needs " + option.wanted;
    (name == "display" ? options->display : options->output) = value;
    return !value.empty();
  }
  if (name == "report-fd") {
    // Never a standard stream: the parent's pipe comes after them.
    std::uint64_t fd = 0;
    if (ParseDecimal(value, 1 << 20, &fd) && fd > 2) {
      options->reportFd = static_cast<int>(fd);
      return true;
    }
    *error = "not a report pipe: " + Quote(value) + " (" + kReportFdIsTheParents + ")";
    return false;
  }
  if (name == "delay") {
    if (ParseDelay(value, &options->delayUs)) return true;
    *error = "not a delay: " + Quote(value) + " (microseconds, " + std::to_string(kMinDelayUs) +
             " to " + std::to_string(kMaxDelayUs) + ")";
    return false;
  }
  unsigned long id = 0;
  if (!ParseWindowId(value, &id)) {
    *error = "not a window id: " + Quote(value) + " (decimal or 0x hex, not 0)";
    return false;
  }
  // Ids are compared as numbers, so 0x10 and 16 are one window, and repeating an id is accepted.
  if (asked->idGiven && id != options->windowId) {
    *error =
        "two windows to draw in (" + Quote(arg) + " " + Quote(value) + "): give one --window-id";
    return false;
  }
  asked->idGiven = true;
  options->windowId = id;
  return true;
}

// Layers are settled first, since they exclude every X11 request; what follows the layer branch
// deals with X11 windows alone. With no request at all the target keeps the OwnWindow that
// ParseSaverOptions reset it to.
bool SettleTarget(const WindowAsked& asked, SaverOptions* options, std::string* error) {
  if (asked.overlay && asked.background) {
    *error = "--overlay and --background are two layers: give one";
    return false;
  }
  if (asked.overlay || asked.background) {
    if (asked.idGiven || asked.root || asked.own) {
      *error = std::string("--") + (asked.overlay ? "overlay" : "background") +
               " is a Wayland layer on every output: it takes no X11 window (--window, --root, "
               "--window-id)";
      return false;
    }
    if (options->fps) {
      *error = "--fps shows in X11 windows only, not on a Wayland layer";
      return false;
    }
    if (options->reportFd >= 0 && options->output.empty()) {
      *error = std::string("--report-fd without --output: ") + kReportFdIsTheParents;
      return false;
    }
    options->target = asked.overlay ? Target::Overlay : Target::Background;
    return true;
  }
  if (!options->output.empty() || options->reportFd >= 0) {
    *error = "--output names the output of a layer: give --overlay or --background too";
    return false;
  }
  // Tested before the clash of --root and --window, so an id settles even that: "--root --window
  // --window-id 5" draws in window 5.
  if (asked.idGiven) {
    options->target = Target::WindowId;
  } else if (asked.root && asked.own) {
    *error = "more than one window to draw in: give one of --window, --root and --window-id";
    return false;
  } else if (asked.root) {
    options->target = Target::Root;
  }
  return true;
}

}  // namespace

bool ParseSaverOptions(const std::vector<std::string>& args, SaverOptions* options,
                       std::string* error) {
  *options = SaverOptions{};
  WindowAsked asked;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    Option given = Split(arg);
    // A flag written with a value, as in "--fps=1", is not tried as a flag and ends as an unknown
    // option.
    if (!given.hasValue && TakeFlag(given.name, arg, options, &asked)) continue;
    const ValueOption* option = FindValueOption(given.name);
    if (option == nullptr) {
      *error = "unknown option " + Quote(arg) + " (see --help)";
      return false;
    }
    if (!given.hasValue) {
      if (i + 1 == args.size()) {
        *error = arg + " needs " + option->wanted;
        return false;
      }
      // The next argument is taken whatever it looks like: "--display --root" names a display
      // "--root" and sets no root flag. The increment keeps the loop from reading it again as an
      // option.
      given.value = args[++i];
    }
    if (!SetValue(*option, arg, given.value, options, &asked, error)) return false;
  }
  return SettleTarget(asked, options, error);
}

// The ratio is not reduced: a delay of 20000 with a 10 ms tick gives 20000/10000, so sleeps last
// twice as long. tickMs must not be 0, which would make the denominator 0. A delay from
// ParseDelay, at most 100000, fits the 32 bits.
SleepRatio TickRatio(long delayUs, unsigned tickMs) {
  // In microseconds on both sides: a delay need not be a whole number of milliseconds.
  return {static_cast<std::uint32_t>(delayUs), tickMs * 1000};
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
      // Only this target goes on to the daemon's variable; for the others it is not even parsed,
      // so a malformed one cannot fail them.
      break;
    case Target::Overlay:
    case Target::Background:
      return true;  // no X11 window
  }
  if (daemonWindow == nullptr || *daemonWindow == '\0') {
    choice->source = WindowSource::Root;
    return true;
  }
  // A malformed id is an error rather than a reason to fall back to the root window, and leaves
  // choice->id at 0.
  if (!ParseWindowId(daemonWindow, &choice->id)) {
    *error = "XSCREENSAVER_WINDOW is not a window id: " + Quote(daemonWindow);
    return false;
  }
  choice->source = WindowSource::Daemon;
  return true;
}

}  // namespace platform::driver::saver
