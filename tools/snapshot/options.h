// The snapshot tool's command line, checked in full before the program starts.
#pragma once

#include <array>
#include <string>

#include "platform/types.h"

namespace snapshot {

inline constexpr LONG kMaxSide = 65535;  // the client size is 16-bit

enum class Format { Png, Gif };

struct FormatOption {
  Format format;
  const char* option;
};
// Each format's option, in the enumeration's order.
inline constexpr std::array<FormatOption, 2> kFormats = {
    {{Format::Png, "--png"}, {Format::Gif, "--gif"}}};

// Auto: on a terminal, once the picture takes more than a second.
enum class ProgressMode { Auto, Always, Never };

struct Options {
  LONG width = 0;
  LONG height = 0;
  ULONG ringState = 0;  // the tick count asked for, modulo the ring's period
  Format format = Format::Png;
  std::string path;
  ProgressMode progress = ProgressMode::Auto;
};

struct ParsedArguments {
  bool help = false;
  bool version = false;
  std::string error;  // empty when options are complete and valid
  Options options;
};

// ringPeriod: the ticks after which the colour ring is as built again.
ParsedArguments ParseArguments(int argc, const char* const* argv, ULONG ringPeriod);

// The --help text; ringPeriod as for ParseArguments.
std::string Usage(ULONG ringPeriod);
// The --version line.
std::string Version();

}  // namespace snapshot
