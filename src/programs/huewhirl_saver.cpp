// The display hack: Huewhirl, unchanged, in a window that a screen saver daemon (or the user)
// gives it; or, on Wayland, on a layer of every output, one process of the program's for each.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "driver/saver/saver_driver.h"
#include "driver/saver/saver_options.h"
#include "kernel/exit_hook.h"
#include "kernel/sleep_scale.h"
#include "palette/cycler.h"

#ifdef HUEWHIRL_LAYERS
#include "driver/gtk/gtk_driver.h"
#include "outputs/every_output.h"
#include "outputs/output_process.h"
#endif

namespace {

#ifdef HUEWHIRL_LAYERS
bool endedByInput = false;

// The user's input is the saver's ordinary end: status 0, as at the parent.
int InputEndsWell(int resultCode) {
  return endedByInput ? 0 : resultCode;
}
#endif

// The program on one output's layer (the parent's child), or the parent of every output's.
int RunLayer(const platform::driver::saver::SaverOptions& options,
             const std::vector<std::string>& args) {
#ifdef HUEWHIRL_LAYERS
  using platform::driver::gtk::LayerEnd;
  const bool overlay = options.target == platform::driver::saver::Target::Overlay;
  if (options.reportFd < 0) {
    return platform::outputs::RunOnEveryOutput({args, options.output, overlay});
  }
  platform::driver::gtk::LayerSpec layer;
  layer.overlay = overlay;
  layer.output = options.output;
  const int reportFd = options.reportFd;
  layer.ending = [reportFd](LayerEnd why) {
    endedByInput = why == LayerEnd::Input;
    platform::outputs::ReportToParent(
        reportFd, endedByInput ? platform::outputs::kReportInput : platform::outputs::kReportGone);
  };
  platform::kernel::SetExitHook(InputEndsWell);
  platform::driver::InstallDriver(std::make_unique<platform::driver::gtk::GtkDriver>(layer));
  return HuewhirlMain();
#else
  (void)options;
  (void)args;
  std::fputs(
      "huewhirl-saver: built without Wayland (GTK 3 and gtk-layer-shell): --overlay and "
      "--background cannot run\n",
      stderr);
  return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform::driver::saver;
  SaverOptions options;
  std::string error;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!ParseSaverOptions(args, &options, &error)) {
    std::fprintf(stderr, "huewhirl-saver: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kSaverUsage, stdout);
    return 0;
  }
  // The cycler sleeps its tick and nothing else: that sleep becomes as long as --delay says.
  platform::kernel::ScaleSleeps(static_cast<std::uint32_t>(options.delayUs), CYCLE_TICK_MS * 1000);
  if (IsLayer(options.target)) {
    std::vector<std::string> command(argv, argv + argc);
    return RunLayer(options, command);
  }
  auto display = SaverDriver::Open(options, &error);
  if (!display) {
    std::fprintf(stderr, "huewhirl-saver: %s\n", error.c_str());
    return 2;
  }
  if (options.fps) display->ShowFrameRate();
  platform::driver::InstallDriver(std::move(display));
  return HuewhirlMain();
}
