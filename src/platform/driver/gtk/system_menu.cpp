/*
 * Rebuilds a GTK menu from a list of entries: old items are destroyed, and each new item that can
 * be chosen gets its own heap-allocated Choice, all of them sharing one callback that lives as
 * long as a handler still refers to it.
 */
#include "driver/gtk/system_menu.h"

#include <memory>

namespace platform::driver::gtk {
namespace {

struct Choice {
  USHORT id;
  std::shared_ptr<std::function<void(USHORT)>> chosen;
};

void OnActivate(GtkMenuItem*, gpointer data) {
  auto* choice = static_cast<Choice*>(data);
  (*choice->chosen)(choice->id);
}

// GLib calls this when the handler goes away, as on the item's destruction, which ends the
// Choice's life.
void FreeChoice(gpointer data, GClosure*) {
  delete static_cast<Choice*>(data);
}

}  // namespace

void FillSystemMenu(GtkWidget* menu, const std::vector<MenuEntry>& entries,
                    std::function<void(USHORT)> chosen) {
  // The list is a copy, so destroying items does not disturb the walk.
  GList* old = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* item = old; item != nullptr; item = item->next) {
    gtk_widget_destroy(GTK_WIDGET(item->data));
  }
  g_list_free(old);
  auto shared = std::make_shared<std::function<void(USHORT)>>(std::move(chosen));
  for (const MenuEntry& entry : entries) {
    GtkWidget* item = entry.separator ? gtk_separator_menu_item_new()
                                      : gtk_menu_item_new_with_label(entry.text.c_str());
    if (!entry.separator) {
      g_signal_connect_data(item, "activate", G_CALLBACK(OnActivate), new Choice{entry.id, shared},
                            FreeChoice, GConnectFlags{});
    }
    gtk_widget_set_sensitive(item, !entry.disabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show(item);
  }
}

}  // namespace platform::driver::gtk
