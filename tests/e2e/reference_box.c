// A message box showing the given text under the given caption, as GTK draws one: the end-to-end
// cases read another program's box by finding this one's text in it.
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv) || argc != 3) return 2;
  GtkWidget* box = gtk_message_dialog_new(NULL, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK,
                                          "%s", argv[1]);
  gtk_window_set_title(GTK_WINDOW(box), argv[2]);
  gtk_dialog_run(GTK_DIALOG(box));
  return 0;
}
