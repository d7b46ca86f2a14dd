// The shipped program: Huewhirl on the GTK display.
#include "app/startup.h"
#include "driver/gtk/gtk_display.h"

int main() {
  platform::driver::InstallDriver(std::make_unique<platform::driver::gtk::GtkDisplay>());
  return HuewhirlMain();
}
