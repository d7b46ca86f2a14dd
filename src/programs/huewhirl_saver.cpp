// The display hack: Huewhirl, unchanged, in a window that a screen saver daemon (or the user)
// gives it.
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "common/message_line.h"
#include "driver/saver/saver_driver.h"
#include "driver/saver/saver_options.h"
#include "kernel/exit_hook.h"
#include "kernel/sleep_scale.h"
#include "palette/cycler.h"
#include "window/signals.h"

int main(int argc, char** argv) {
  using namespace platform::driver::saver;
  SaverOptions options;
  std::string error;
  if (!ParseSaverOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    platform::WriteMessageLine(error);
    return 2;
  }
  if (options.help) {
    std::fputs(kSaverUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(kSaverVersion, stdout);
    return 0;
  }
  auto display = SaverDriver::Open(options, &error);
  if (!display) {
    platform::WriteMessageLine(error);
    return 2;
  }
  if (options.fps) display->ShowFrameRate();
  // The cycler sleeps its tick and nothing else: that sleep becomes as long as --delay says.
  const SleepRatio ratio = TickRatio(options.delayUs, CYCLE_TICK_MS);
  platform::kernel::ScaleSleeps(ratio.numerator, ratio.denominator);
  // A daemon stops its hacks with a signal and logs any other end as abnormal: once the program
  // has closed, the process ends by that signal itself.
  platform::kernel::SetExitHook([](int code) {
    platform::window::EndByClosingSignal();
    return code;
  });
  platform::driver::InstallDriver(std::move(display));
  return HuewhirlMain();
}
