/*
 * Reads the user's choice of presenter from the environment, tells CPU renderers from others by
 * name, and writes the messages about it. An unknown value falls back to automatic with one
 * complaint through SayProblem. SayProblem always reaches stderr, while SayDebug goes through
 * GLib's log, which filters it.
 */
#include "presenter/gl/presenter_choice.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::presenter::gl {

// The match is exact, case included: "GL" is refused.
bool ParsePresenterChoice(const char* value, PresenterChoice* choice) {
  if (value == nullptr || *value == '\0' || std::strcmp(value, "auto") == 0) {
    *choice = PresenterChoice::kAuto;
  } else if (std::strcmp(value, "gl") == 0) {
    *choice = PresenterChoice::kGl;
  } else if (std::strcmp(value, "shm") == 0) {
    *choice = PresenterChoice::kShm;
  } else {
    return false;
  }
  return true;
}

PresenterChoice PresenterChoiceFromEnvironment() {
  const char* value = std::getenv("HUEWHIRL_PRESENTER");
  PresenterChoice choice = PresenterChoice::kAuto;
  if (!ParsePresenterChoice(value, &choice)) {
    static bool said = false;  // main thread only; once a process, not once a window
    if (!said) {
      said = true;
      // value is not null here, since null parses as auto.
      SayProblem("HUEWHIRL_PRESENTER='%s' is none of auto, gl, shm: choosing automatically", value);
    }
  }
  return choice;
}

// Matches anywhere in the name, whatever its case: "llvmpipe (LLVM, 256 bits)" counts, and an
// empty name does not.
bool IsSoftwareRenderer(std::string_view renderer) {
  // Mesa's rasterizers (llvmpipe, softpipe, the classic swrast, and zink over lavapipe name
  // llvmpipe too), and the other CPU renderers that ship on Linux.
  static constexpr std::array<std::string_view, 6> kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "lavapipe"};
  std::string lower(renderer);
  // tolower is undefined for negative values, hence the unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

void SayProblem(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  // A message longer than 511 characters is cut, not overrun.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line);
}

void SayDebug(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  g_logv("Huewhirl", G_LOG_LEVEL_DEBUG, format, arguments);
  va_end(arguments);
}

}  // namespace platform::presenter::gl
