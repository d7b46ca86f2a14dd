// The shipped program: Huewhirl on the GTK display.
#include "app/startup.h"
#include "common/standard_streams.h"
#include "driver/gtk/gtk_driver.h"

int main() {
  platform::KeepStandardDescriptorsOpen();
  platform::driver::InstallDriver(std::make_unique<platform::driver::gtk::GtkDriver>());
  return HuewhirlMain();
}
