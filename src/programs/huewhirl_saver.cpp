// The display hack: Huewhirl, unchanged, in a window that a screen saver daemon (or the user)
// gives it.
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "driver/saver/saver_driver.h"
#include "driver/saver/saver_options.h"

int main(int argc, char** argv) {
  using namespace platform::driver::saver;
  SaverOptions options;
  std::string error;
  if (!ParseSaverOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "huewhirl-saver: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kSaverUsage, stdout);
    return 0;
  }
  auto display = SaverDriver::Open(options, &error);
  if (!display) {
    std::fprintf(stderr, "huewhirl-saver: %s\n", error.c_str());
    return 2;
  }
  platform::driver::InstallDriver(std::move(display));
  return HuewhirlMain();
}
