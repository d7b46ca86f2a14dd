// The Windows program: Huewhirl in a Win32 frame window.
#include "app/startup.h"
#include "driver/win32/win32_driver.h"

int main() {
  platform::driver::InstallDriver(std::make_unique<platform::driver::win32::Win32Driver>());
  return HuewhirlMain();
}
