// The system menu as a GTK popup: built afresh from the frame's items each time it opens.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "driver/driver.h"

namespace platform::driver::gtk {

// Replaces the items of menu with entries, the disabled ones greyed; choosing one calls
// chosen(id).
void FillSystemMenu(GtkWidget* menu, const std::vector<MenuEntry>& entries,
                    std::function<void(USHORT)> chosen);

}  // namespace platform::driver::gtk
