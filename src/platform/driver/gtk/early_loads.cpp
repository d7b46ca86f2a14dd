#include "driver/gtk/early_loads.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

#include "presenter/choice/presenter_choice.h"

namespace platform::driver::gtk {
namespace {

void Load() {
  FcInit();
  presenter::PrepareChoice();
}

}  // namespace

EarlyLoads::EarlyLoads() {
  try {
    thread_ = std::thread(Load);
  } catch (const std::system_error&) {
    Load();  // no thread to be had: loaded here and now
  }
}

void EarlyLoads::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace platform::driver::gtk
