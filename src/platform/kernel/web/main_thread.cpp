#include "kernel/main_thread.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

#include "kernel/web/scheduler.h"

namespace platform::kernel {

int RunMainThread(int (*body)()) {
  web::StartFirst(body);
  // Back to the browser, the runtime kept alive for the threads; main() never returns.
  emscripten_exit_with_live_runtime();
  std::abort();
}

}  // namespace platform::kernel
