// The display hack: Huewhirl, unchanged, in a window that a screen saver daemon (or the user)
// gives it; or, on Wayland, on a layer of every output, one process of the program's for each.
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "common/message_line.h"
#include "common/standard_streams.h"
#include "driver/saver/saver_driver.h"
#include "driver/saver/saver_options.h"
#include "kernel/exit_hook.h"
#include "kernel/sleep_scale.h"
#include "palette/cycler.h"
#include "window/system_requests.h"

#ifdef HUEWHIRL_LAYERS
#include "driver/display_lost.h"
#include "driver/layer/layer_driver.h"
#include "output_processes/every_output.h"
#include "output_processes/output_process.h"
#include "output_processes/output_watch.h"
#endif

namespace {

#ifdef HUEWHIRL_LAYERS
bool endedByInput = false;
#endif

// The program on one output's layer (the parent's child), or the parent of every output's.
int RunLayer(const platform::driver::saver::SaverOptions& options,
             const std::vector<std::string>& args) {
#ifdef HUEWHIRL_LAYERS
  using platform::driver::layer::LayerEnd;
  const bool overlay = options.target == platform::driver::saver::Target::Overlay;
  platform::output_processes::SilenceWaylandLog();
  if (options.reportFd < 0) {
    return platform::output_processes::RunOnEveryOutput({args, options.output, overlay});
  }
  // The parent says the one line for every output when the compositor goes.
  platform::driver::ReportDisplayLostTo(options.reportFd, platform::output_processes::kReportLost);
  platform::driver::layer::LayerSpec layer;
  layer.overlay = overlay;
  layer.output = options.output;
  const int reportFd = options.reportFd;
  layer.cannotOpen = [reportFd] {
    platform::output_processes::ReportToParent(reportFd,
                                               platform::output_processes::kReportNoDisplay);
  };
  layer.ending = [reportFd](LayerEnd why) {
    endedByInput = why == LayerEnd::Input;
    platform::output_processes::ReportToParent(
        reportFd, endedByInput ? platform::output_processes::kReportInput
                               : platform::output_processes::kReportGone);
  };
  // The user's input is the saver's ordinary end: status 0, as at the parent.
  platform::kernel::SetExitHook([](int code) {
    platform::window::EndByClosingSignal();
    return endedByInput ? 0 : code;
  });
  platform::driver::InstallDriver(platform::driver::layer::MakeLayerDriver(layer));
  return HuewhirlMain();
#else
  (void)options;
  (void)args;
  platform::WriteMessageLine("built without Wayland: --overlay and --background cannot run");
  return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  platform::KeepStandardDescriptorsOpen();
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
  // The cycler sleeps its tick and nothing else: that sleep becomes as long as --delay says.
  const SleepRatio ratio = TickRatio(options.delayUs, CYCLE_TICK_MS);
  platform::kernel::ScaleSleeps(ratio.numerator, ratio.denominator);
  if (IsLayer(options.target))
    return RunLayer(options, std::vector<std::string>(argv, argv + argc));
  auto display = SaverDriver::Open(options, &error);
  if (!display) {
    platform::WriteMessageLine(error);
    return 2;
  }
  if (options.fps) display->ShowFrameRate();
  // xsecurelock resets its saver with SIGUSR1 when the prompt over it closes.
  platform::window::CatchResetSignal();
  // A daemon stops its hacks with a signal and logs any other end as abnormal: once the program
  // has closed, the process ends by that signal itself.
  platform::kernel::SetExitHook([](int code) {
    platform::window::EndByClosingSignal();
    return code;
  });
  platform::driver::InstallDriver(std::move(display));
  return HuewhirlMain();
}
