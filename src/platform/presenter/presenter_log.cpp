#include "presenter/presenter_log.h"

#include <glib.h>

#include <cstdarg>

namespace platform::presenter {

void SayDebug(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  g_logv("Huewhirl", G_LOG_LEVEL_DEBUG, format, arguments);
  va_end(arguments);
}

}  // namespace platform::presenter
