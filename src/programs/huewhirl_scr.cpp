// The Windows screen saver (huewhirl.scr): Huewhirl on the whole screen (/s), in the settings'
// preview (/p HWND), or its settings (/c, and no argument).
#include <string>
#include <vector>

#include "app/startup.h"
#include "common/message_line.h"
#include "driver/saver/saver_options.h"
#include "driver/win32/saver_command.h"
#include "driver/win32/saver_settings.h"
#include "driver/win32/win32_driver.h"
#include "kernel/exit_hook.h"
#include "kernel/sleep_scale.h"
#include "palette/cycler.h"

namespace {

using platform::driver::saver::kDefaultDelayUs;
using platform::driver::saver::kMaxDelayUs;
using platform::driver::saver::kMinDelayUs;
using namespace platform::driver::win32;

Win32Driver* screen = nullptr;

}  // namespace

int main(int argc, char** argv) {
  SaverCommand command;
  std::string error;
  if (!ParseSaverCommand(std::vector<std::string>(argv + 1, argv + argc), &command, &error)) {
    platform::WriteMessageLine(error);
    return 2;
  }
  const long delay = ReadSaverDelay(kMinDelayUs, kMaxDelayUs, kDefaultDelayUs);
  if (command.mode == SaverCommand::Mode::kSettings) {
    const long chosen = RunSaverSettings(reinterpret_cast<NativeWindow>(command.window),
                                         kMinDelayUs, kMaxDelayUs, delay);
    if (chosen >= 0 && !WriteSaverDelay(chosen)) {
      platform::WriteMessageLine("cannot keep the speed in the registry");
      return 1;
    }
    return 0;
  }
  FramePlace place;
  if (command.mode == SaverCommand::Mode::kFullScreen) {
    if (!FirstFullScreenInstance()) return 0;
    place.kind = FramePlace::Kind::kFullScreen;
  } else {
    place.kind = FramePlace::Kind::kChild;
    place.parent = reinterpret_cast<NativeWindow>(command.window);
  }
  // The cycler sleeps its tick and nothing else: that sleep lasts the delay kept.
  const auto ratio = platform::driver::saver::TickRatio(delay, CYCLE_TICK_MS);
  platform::kernel::ScaleSleeps(ratio.numerator, ratio.denominator);
  auto driver = std::make_unique<Win32Driver>(place);
  screen = driver.get();
  // The user's input is a screen saver's ordinary end: status 0.
  platform::kernel::SetExitHook([](int code) { return screen->endedByInput() ? 0 : code; });
  platform::driver::InstallDriver(std::move(driver));
  return HuewhirlMain();
}
