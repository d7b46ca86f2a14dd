/* The start-up benchmark's peer: the least a GTK 3 program does to show a window, one empty
 * window of the size given, decorated by the window manager. The time of its first picture goes
 * to the log as the present probe writes its pictures' ("P seconds width height 1 -"), when its
 * first drawing is handed to the server, as the probe notes the program's.
 *
 *   HUEWHIRL_PROBE_LOG=FILE huewhirl_minimal_gtk_window [WIDTHxHEIGHT]
 */
#include <fcntl.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static gboolean noted;

static void after_draw(GtkWidget* window, cairo_t* cr, gpointer data) {
  (void)cr;
  (void)data;
  if (noted) return;
  noted = TRUE;
  /* What was drawn is in Xlib's queue: on its way, as a put of the program's is at the probe. */
  gdk_display_flush(gtk_widget_get_display(window));
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  const char* path = getenv("HUEWHIRL_PROBE_LOG");
  const int fd = path != NULL ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  if (fd < 0) return;
  char line[96];
  snprintf(line, sizeof line, "P %.6f %d %d 1 -\n", (double)t.tv_sec + (double)t.tv_nsec * 1e-9,
           gtk_widget_get_allocated_width(window), gtk_widget_get_allocated_height(window));
  (void)!write(fd, line, strlen(line));
  close(fd);
}

int main(int argc, char** argv) {
  int width = 640, height = 480;
  if (argc > 2 || (argc == 2 && sscanf(argv[1], "%dx%d", &width, &height) != 2)) {
    fprintf(stderr, "usage: %s [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  gtk_init(NULL, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Huewhirl minimal GTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect_after(window, "draw", G_CALLBACK(after_draw), NULL);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
