// The leak suppressions hide what the toolkit's own libraries keep (an SVG icon through
// gdk-pixbuf's loader and librsvg, as GTK loads a message box's icon), never a leak of ours:
// memory of ours lost beside them, at the top of the program or in a callback that GLib calls,
// is reported. Built with AddressSanitizer only.
//
//   lsan_leak_check          runs every case in a child and checks what LeakSanitizer said
//   lsan_leak_check CASE     the case itself
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// How LeakSanitizer ends a program that leaked: its exit code, or SIGABRT with abort_on_error.
constexpr int kLeaked = 23;
constexpr int kAborted = 128 + SIGABRT;
constexpr std::size_t kOurs = 160;

void* volatile kept = nullptr;

// Not inlined, so that the report names them.
__attribute__((noinline)) void LoseOurMemory() {
  kept = std::malloc(kOurs);
  std::memset(kept, 1, kOurs);
  kept = nullptr;
}

gboolean LoseFromCallback(gpointer loop) {
  LoseOurMemory();
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// A message box's icon, the way GTK loads it: the theme's SVG, recoloured for the symbolic
// style, through gdk-pixbuf's loader and librsvg. No display is needed for that.
bool LoadSvgIcon() {
  GtkIconTheme* theme = gtk_icon_theme_new();
  gtk_icon_theme_set_custom_theme(theme, "Adwaita");
  GtkIconInfo* info =
      gtk_icon_theme_lookup_icon(theme, "dialog-warning-symbolic", 48, GTK_ICON_LOOKUP_FORCE_SVG);
  bool ok = false;
  if (info != nullptr) {
    const GdkRGBA red{0.75, 0.1, 0.15, 1.0};
    GdkPixbuf* pixbuf =
        gtk_icon_info_load_symbolic(info, &red, nullptr, nullptr, nullptr, nullptr, nullptr);
    ok = pixbuf != nullptr;
    if (pixbuf != nullptr) g_object_unref(pixbuf);
    g_object_unref(info);
  }
  g_object_unref(theme);
  return ok;
}

int RunCase(const std::string& name) {
  if (!LoadSvgIcon()) {
    std::fprintf(
        stderr, "cannot load the Adwaita theme's SVG icon (adwaita-icon-theme, librsvg2-common)\n");
    return 77;
  }
  if (name == "toolkit") return 0;
  if (name == "ours") {
    LoseOurMemory();
    return 0;
  }
  if (name == "callback") {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(LoseFromCallback, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
  }
  return 2;
}

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome RunChild(const char* self, const char* name) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(self, self, name, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    outcome.err.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    outcome.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return RunCase(argv[1]);
  struct Expected {
    const char* name;
    bool reported;
  };
  int failures = 0;
  for (const Expected& expected :
       {Expected{"toolkit", false}, Expected{"ours", true}, Expected{"callback", true}}) {
    const Outcome outcome = RunChild("/proc/self/exe", expected.name);
    if (outcome.status == 77) {
      // Under CI=true nothing is skipped: what is missing is a failure.
      const char* ci = std::getenv("CI");
      const bool strict = ci != nullptr && std::strcmp(ci, "true") == 0;
      std::printf("%s%s",
                  strict ? "FAIL (CI=true, so not skipped): " : "SKIPPED: ", outcome.err.c_str());
      return strict ? 1 : 77;
    }
    const bool reported = (outcome.status == kLeaked || outcome.status == kAborted) &&
                          outcome.err.find("LoseOurMemory") != std::string::npos &&
                          outcome.err.find("Direct leak of " + std::to_string(kOurs) +
                                           " byte(s)") != std::string::npos;
    const bool clean =
        outcome.status == 0 && outcome.err.find("LeakSanitizer") == std::string::npos;
    if (expected.reported ? reported : clean) {
      std::printf("-- %s: %s\n", expected.name,
                  reported ? "our leak reported" : "nothing reported");
      continue;
    }
    std::printf("FAIL: %s: status %d, %s; stderr:\n%s\n", expected.name, outcome.status,
                expected.reported ? "our leak not reported" : "the toolkit's memory reported",
                outcome.err.c_str());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
