// A race of ours reached from a toolkit callback must be reported, whatever the suppressions for
// the toolkit's own races say: a counter written without a lock by a thread and by a callback
// that GLib or GTK calls (an idle or timeout source, a GObject signal, a widget's draw or
// size-allocate). Built with ThreadSanitizer only.
//
//   tsan_callback_race            runs every case in a child and checks each was reported
//   tsan_callback_race CASE       the race itself, for one case
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNoDisplay = 77;
constexpr int kReported = 66;  // ThreadSanitizer's exit code when it halts on a report

int counter = 0;  // the race: no lock on either side
std::atomic<bool> stop{false};

// Not inlined, and different, so that each side keeps its own name in the report.
__attribute__((noinline)) void BumpFromCallback() {
  counter = counter + 1;
}
__attribute__((noinline)) void BumpFromThread() {
  counter = counter + 2;
}

void Bump() {
  for (int i = 0; i < 100; ++i) BumpFromCallback();
}

gboolean OnSource(gpointer) {
  Bump();
  return G_SOURCE_CONTINUE;
}

void OnCancelled(GCancellable*, gpointer) {
  Bump();
}

gboolean CancelAgain(gpointer cancellable) {
  g_cancellable_reset(G_CANCELLABLE(cancellable));
  g_cancellable_cancel(G_CANCELLABLE(cancellable));
  return G_SOURCE_CONTINUE;
}

gboolean OnDraw(GtkWidget*, cairo_t*, gpointer) {
  Bump();
  return FALSE;
}

void OnSizeAllocate(GtkWidget*, GdkRectangle*, gpointer) {
  Bump();
}

gboolean Redraw(gpointer area) {
  gtk_widget_queue_draw(GTK_WIDGET(area));
  return G_SOURCE_CONTINUE;
}

gboolean Resize(gpointer window) {
  static int step = 0;
  gtk_window_resize(GTK_WINDOW(window), 200 + (++step % 50), 150);
  return G_SOURCE_CONTINUE;
}

gboolean Quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// One case: the thread and the callback race until a report ends the process, or 3 s pass.
int RunCase(const std::string& name) {
  const bool widget = name == "draw" || name == "size-allocate";
  if (widget && !gtk_init_check(nullptr, nullptr)) return kNoDisplay;
  std::thread thread([] {
    while (!stop) {
      BumpFromThread();
      g_usleep(100);
    }
  });
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GCancellable* cancellable = g_cancellable_new();
  if (name == "idle") {
    g_idle_add(OnSource, nullptr);
  } else if (name == "timeout") {
    g_timeout_add(1, OnSource, nullptr);
  } else if (name == "signal") {
    g_signal_connect(cancellable, "cancelled", G_CALLBACK(OnCancelled), nullptr);
    g_timeout_add(1, CancelAgain, cancellable);
  } else if (widget) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    if (name == "draw") {
      g_signal_connect(area, "draw", G_CALLBACK(OnDraw), nullptr);
      g_timeout_add(5, Redraw, area);
    } else {
      g_signal_connect(area, "size-allocate", G_CALLBACK(OnSizeAllocate), nullptr);
      g_timeout_add(5, Resize, window);
    }
    gtk_widget_show_all(window);
  } else {
    std::fprintf(stderr, "no case named %s\n", name.c_str());
    return 2;
  }
  g_timeout_add(3000, Quit, loop);
  g_main_loop_run(loop);
  stop = true;
  thread.join();
  return 0;
}

// Runs one case in a child; its stderr is the report.
int RunChild(const char* self, const std::string& name, std::string& err) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // The report names both sides only where the runtime can still restore the earlier access's
    // stack: with the default history, a loaded machine that holds the thread back while the main
    // loop runs on loses it ("failed to restore the stack"). The longest history keeps it.
    const char* options = getenv("TSAN_OPTIONS");
    setenv("TSAN_OPTIONS", (std::string(options ? options : "") + ":history_size=7").c_str(), 1);
    dup2(ends[1], 2);
    close(ends[0]);
    close(ends[1]);
    execl(self, self, name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    err.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return RunCase(argv[1]);
  int failed = 0;
  const std::vector<std::string> cases = {"idle", "timeout", "signal", "draw", "size-allocate"};
  for (const auto& name : cases) {
    std::string err;
    const int status = RunChild(argv[0], name, err);
    if (status == kNoDisplay) {
      std::printf("%s: skipped, no display\n", name.c_str());
      continue;
    }
    const bool race = err.find("WARNING: ThreadSanitizer: data race") != std::string::npos;
    const bool ours = err.find("BumpFromCallback") != std::string::npos &&
                      err.find("BumpFromThread") != std::string::npos;
    const bool reported = status == kReported && race && ours;
    std::printf("%s: %s (exit status %d)\n", name.c_str(),
                reported ? "the race was reported" : "the race was NOT reported", status);
    if (!reported) {
      std::printf("%s\n", err.c_str());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
