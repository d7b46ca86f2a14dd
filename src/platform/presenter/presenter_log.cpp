#include "presenter/presenter_log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#elif defined(_WIN32)
#include <windows.h>
#else
#include <glib.h>
#endif

#include <cstdarg>
#include <cstdio>

namespace platform::presenter {

void SayDebug(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
#ifdef __EMSCRIPTEN__
  // A page's debug log is its console's, at the level browsers show on asking (Verbose).
  char line[512];
  std::vsnprintf(line, sizeof line, format, arguments);
  emscripten_log(EM_LOG_CONSOLE | EM_LOG_DEBUG, "%s", line);
#elif defined(_WIN32)
  // Windows' debug log (a debugger's output, DebugView).
  char line[512];
  std::vsnprintf(line, sizeof line, format, arguments);
  OutputDebugStringA(line);
#else
  g_logv("Huewhirl", G_LOG_LEVEL_DEBUG, format, arguments);
#endif
  va_end(arguments);
}

}  // namespace platform::presenter
