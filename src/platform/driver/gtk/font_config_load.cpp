#include "driver/gtk/font_config_load.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace platform::driver::gtk {

FontConfigLoad::FontConfigLoad() {
  try {
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    FcInit();  // no thread to be had: loaded here, as the toolkit would have
  }
}

void FontConfigLoad::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace platform::driver::gtk
