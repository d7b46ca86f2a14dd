#include "presenter/presenter_log.h"

#include <glib.h>

#include <cstdarg>
#include <cstdio>

#include "common/message_line.h"

namespace platform::presenter {

void SayProblem(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  WriteMessageLine(line);
}

void SayDebug(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  g_logv("Huewhirl", G_LOG_LEVEL_DEBUG, format, arguments);
  va_end(arguments);
}

}  // namespace platform::presenter
