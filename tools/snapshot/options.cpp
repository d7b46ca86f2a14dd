/*
 * Turns the command line into options, or into one error message, and builds the texts for --help
 * and --version. ParseArguments walks the arguments once: TakeFlag sees each first, and Seen then
 * tells whether it is an option with a value and whether it came before. TakeValue stores the
 * value in the options, and CheckTogether ends with the rules that span several options. All of
 * them report through one FirstProblem bound to the result's error field; nothing is printed here,
 * so the caller must look at help, version and error before it uses the options.
 */
#include "options.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "common/message_line.h"
#include "palette/cycler.h"

namespace snapshot {
namespace {

using platform::Quote;

// Digits only; anything above kMaxSide becomes kMaxSide + 1 so that huge inputs cannot wrap.
std::optional<LONG> ParseSide(std::string_view text) {
  if (text.empty()) return std::nullopt;
  LONG value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // With a limit of 65535, "99999" runs 9, 99, 999, 9999 and then 65536, and further digits keep
    // it there. The loop still reads to the end, so a stray letter after many digits is refused
    // too.
    value = std::min<LONG>(value * 10 + (c - '0'), kMaxSide + 1);
  }
  return value;
}

std::string ParseSize(std::string_view text, Options& options) {
  // Splits at the first x: "640x480x2" leaves "480x2" as the height, which ParseSide refuses for
  // its x. Without an x both sides stay unset and get the same message.
  const auto cross = text.find('x');
  std::optional<LONG> width, height;
  if (cross != std::string_view::npos) {
    width = ParseSide(text.substr(0, cross));
    height = ParseSide(text.substr(cross + 1));
  }
  if (!width || !height) {
    return "invalid size " + Quote(text) + ": expected WIDTHxHEIGHT, for example 640x480";
  }
  // Catches 0 as well as the kMaxSide + 1 that ParseSide gives for anything too large.
  if (*width < 1 || *width > kMaxSide || *height < 1 || *height > kMaxSide) {
    return "invalid size " + Quote(text) + ": width and height must be 1 to 65535";
  }
  // Written only after both sides passed, so a refused size leaves options untouched.
  options.width = *width;
  options.height = *height;
  return {};
}

// Any number of digits: only the count modulo the ring's period matters.
std::string ParseTicks(std::string_view text, ULONG period, Options& options) {
  ULONG state = 0;
  bool digits = !text.empty();
  for (char c : text) {
    digits &= c >= '0' && c <= '9';
    // Reducing at each digit gives the same remainder as reducing the whole number: with a period
    // of 100, "1234" runs 1, 12, 23, 34. The period must not be 0, and ten times it must fit in
    // ULONG.
    if (digits) state = (state * 10 + static_cast<ULONG>(c - '0')) % period;
  }
  if (!digits) {
    return "invalid tick count " + Quote(text) + ": expected a whole number, 0 or more";
  }
  options.ringState = state;
  return {};
}

std::optional<Format> FormatOf(std::string_view option) {
  for (const auto& [format, name] : kFormats) {
    if (option == name) return format;
  }
  return std::nullopt;
}

// The --help text; {period} and {tick} stand for the ring's period and the cycler's tick.
const char kUsage[] =
    "Usage: huewhirl-snapshot --size WIDTHxHEIGHT [--ticks N] --png FILE\n"
    "       huewhirl-snapshot --size WIDTHxHEIGHT --gif FILE\n"
    "       huewhirl-snapshot --help | --version\n"
    "\n"
    "Runs Huewhirl on an in-memory display whose window gets a client area of\n"
    "WIDTHxHEIGHT pels (1 to 65535 each) and writes what the client area shows.\n"
    "\n"
    "  --size WIDTHxHEIGHT  the client area's size in pels\n"
    "  --ticks N            with --png: how many times the colour ring has turned\n"
    "                       since it was built (default 0; it repeats every {period})\n"
    "  --png FILE           write the drawn client area as an indexed PNG\n"
    "  --gif FILE           write the whole {period}-tick loop as an animated GIF,\n"
    "                       {tick} ms a frame, looping forever\n"
    "  --progress           show the progress line however small the picture and\n"
    "                       wherever standard error goes\n"
    "  --quiet              show no progress line\n"
    "  -h, --help           show this text and exit\n"
    "  --version            show the program's name and version and exit\n"
    "\n"
    "On a terminal, a picture that takes more than a second says how far it is\n"
    "on one line of standard error, kept up to date in place: the rows (a GIF's\n"
    "frames and bytes) written and the time left.\n"
    "\n"
    "A regular FILE is replaced only once the picture is complete, keeping its\n"
    "mode; one with other names (hard links) is written over in place, once\n"
    "complete and once the disk has room for it, so that every name keeps\n"
    "either the old picture or the new one. A FILE the user may not write is\n"
    "left alone. A symbolic link is followed; a device, a FIFO or \"-\"\n"
    "(standard output) is written directly.\n"
    "\n"
    "The picture takes about one byte of memory a pel (a GIF to a pipe or\n"
    "device up to 2.5); one that does not fit in the address-space or data\n"
    "limit, the control group's memory limit or the memory available is\n"
    "refused before the program starts.\n"
    "\n"
    "Exit status: 0 on success, 2 on a bad argument or when the picture cannot\n"
    "be made or written, 128 + the signal when interrupted (the unfinished\n"
    "file is removed).\n";

// Keeps the first problem only; an empty message is none.
struct FirstProblem {
  // A reference, so the string it is bound to must outlive this object.
  std::string& error;
  void operator()(std::string message) const {
    if (error.empty()) error = std::move(message);
  }
};

// Which of the options that take a value were given.
struct Seen {
  bool size = false;
  bool ticks = false;
  // Indexed by the Format's numeric value, which must therefore stay below kFormats.size().
  bool format[kFormats.size()] = {};

  // Where option is noted, or null when it takes no value or is unknown.
  bool* Of(std::string_view option) {
    if (option == "--size") return &size;
    if (option == "--ticks") return &ticks;
    if (const std::optional<Format> kind = FormatOf(option)) {
      return &format[static_cast<std::size_t>(*kind)];
    }
    return nullptr;
  }
};

// The options without a value: false when arg is none of them.
bool TakeFlag(std::string_view arg, ParsedArguments& parsed, const FirstProblem& fail) {
  // Only noted here: parsing goes on, and the caller acts on the flag.
  if (arg == "--help" || arg == "-h") {
    parsed.help = true;
  } else if (arg == "--version") {
    parsed.version = true;
  } else if (arg == "--progress" || arg == "--quiet") {
    const ProgressMode mode = arg == "--progress" ? ProgressMode::Always : ProgressMode::Never;
    // Auto means that neither flag came yet, so repeating the same flag is accepted and only the
    // opposite one is a problem.
    if (parsed.options.progress != ProgressMode::Auto && parsed.options.progress != mode) {
      fail("give only one of --progress and --quiet");
    }
    parsed.options.progress = mode;
  } else {
    return false;
  }
  return true;
}

// The value of an option that takes one, given for the first time.
void TakeValue(std::string_view option, std::string_view value, ULONG ringPeriod, Options& options,
               const FirstProblem& fail) {
  if (option == "--size") {
    // The parser returns an empty string on success, which fail ignores.
    fail(ParseSize(value, options));
  } else if (option == "--ticks") {
    fail(ParseTicks(value, ringPeriod, options));
  } else if (value.empty()) {
    fail("option " + std::string(option) + " needs a file name");
  } else {
    // Dereferenced unchecked: the caller passes only options that Seen::Of knows, and the two that
    // are no format were handled above.
    options.format = *FormatOf(option);
    options.path = value;
  }
}

// What only the whole command line shows: a size, exactly one output, and --ticks for a PNG.
void CheckTogether(const Seen& seen, const Options& options, const FirstProblem& fail) {
  if (!seen.size) fail("missing --size WIDTHxHEIGHT (see --help)");
  // Counts the different formats given, not how often; the same one twice is caught in
  // ParseArguments.
  const auto formats = std::count(std::begin(seen.format), std::end(seen.format), true);
  if (formats > 1) fail("give only one of --png and --gif");
  if (formats == 0) fail("missing output: give --png FILE or --gif FILE");
  // Only a PNG shows one colour state.
  if (formats == 1 && seen.ticks && options.format != Format::Png) {
    fail("--ticks applies only to --png: the GIF holds every colour state");
  }
}

// Replaces every mark in text with value.
void Fill(std::string& text, std::string_view mark, const std::string& value) {
  for (auto at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
}

}  // namespace

std::string Usage(ULONG ringPeriod) {
  std::string text = kUsage;
  Fill(text, "{period}", std::to_string(ringPeriod));
  Fill(text, "{tick}", std::to_string(CYCLE_TICK_MS));
  return text;
}

std::string Version() {
  // Literals joined at compile time, so HUEWHIRL_VERSION must be a macro that expands to a string
  // literal.
  return "huewhirl-snapshot " HUEWHIRL_VERSION "\n";
}

ParsedArguments ParseArguments(int argc, const char* const* argv, ULONG ringPeriod) {
  ParsedArguments parsed;
  Seen seen;
  // The first problem is reported, but --help or --version anywhere still wins.
  const FirstProblem fail{parsed.error};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (TakeFlag(arg, parsed, fail)) continue;
    bool* given = seen.Of(arg);
    if (given == nullptr) {
      // A lone "-" lands here as an unknown option; as standard output it counts only in the place
      // of a file name.
      fail(arg.starts_with("-") ? "unknown option " + Quote(arg) + " (see --help)"
                                : "unexpected argument " + Quote(arg) + " (see --help)");
      continue;
    }
    if (i + 1 >= argc) {
      fail("option " + std::string(arg) + " needs a value (see --help)");
      continue;
    }
    // Consumed before the check for a repeat, so that a repeated option's value is not taken for
    // an argument of its own.
    const std::string_view value = argv[++i];
    if (*given) {
      fail("option " + std::string(arg) + " given more than once");
      continue;
    }
    *given = true;
    TakeValue(arg, value, ringPeriod, parsed.options, fail);
  }
  // Last, so that a mistake in a single argument is reported before its consequences: "--sise
  // 640x480 --png a" names the unknown option, not the missing --size.
  CheckTogether(seen, parsed.options, fail);
  return parsed;
}

}  // namespace snapshot
