/*
 * Builds the message from the three values alone, without reading the environment itself. The
 * backend list is first parsed into an ordered list of systems, then each system is paired with
 * its own variable to describe one attempt. Early returns cover the cases with no attempt to
 * describe.
 */
#include "driver/gtk/display_problem.h"

#include <string_view>
#include <vector>

#include "common/message_line.h"

namespace platform::driver::gtk {
namespace {

bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

enum class System { Wayland, X11 };

// GDK_BACKEND's systems this program is built for, in its order, each once.
std::vector<System> Tried(std::string_view backends) {
  std::vector<System> tried;
  auto add = [&](System system) {
    for (const System there : tried) {
      if (there == system) return;
    }
    tried.push_back(system);
  };
  // For "x11,*" this gives X11, then Wayland: the star offers both, but X11 is already there.
  // Unknown names are skipped.
  while (!backends.empty()) {
    const auto comma = backends.find(',');
    const std::string_view name = backends.substr(0, comma);
    if (name == "*" || name == "wayland") add(System::Wayland);
    if (name == "*" || name == "x11") add(System::X11);
    backends = comma == std::string_view::npos ? "" : backends.substr(comma + 1);
  }
  return tried;
}

}  // namespace

std::string DisplayProblem(const char* backends, const char* wayland, const char* x11) {
  const bool chosen = Set(backends);
  if (!chosen && !Set(wayland) && !Set(x11)) {
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  const std::vector<System> tried = Tried(chosen ? backends : "*");
  // Only a chosen list can come out empty, since "*" yields both systems, so backends is not null
  // here.
  if (tried.empty()) {
    return "no display: GDK_BACKEND=" + Quote(backends) +
           " names no display system this program has (wayland, x11)";
  }
  std::string names;
  for (const System system : tried) {
    std::string name;
    if (system == System::Wayland && Set(wayland)) {
      name = "WAYLAND_DISPLAY=" + Quote(wayland);
    } else if (system == System::Wayland && chosen) {
      // Asked for by name, Wayland is tried at its default socket.
      name = "Wayland's default \"wayland-0\", WAYLAND_DISPLAY being unset";
    } else if (system == System::X11 && Set(x11)) {
      name = "DISPLAY=" + Quote(x11);
    } else if (system == System::X11 && chosen) {
      name = "DISPLAY is not set";
    }
    // Without GDK_BACKEND, a system whose variable is unset is left out; the first check ensures
    // the other one is set.
    if (name.empty()) continue;
    names += (names.empty() ? "" : ", ") + name;
  }
  return "cannot open the display (" + names + ")" +
         (chosen ? " with GDK_BACKEND=" + Quote(backends) : "");
}

}  // namespace platform::driver::gtk
