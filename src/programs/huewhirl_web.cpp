// Huewhirl in a web page: the program on the page's display and the cooperative kernel.
#include "app/startup.h"
#include "driver/web/web_driver.h"
#include "kernel/main_thread.h"

int main() {
  platform::driver::InstallDriver(std::make_unique<platform::driver::web::WebDriver>());
  return platform::kernel::RunMainThread(HuewhirlMain);
}
