// Why the toolkit opened no display, in one line that names what it tried: the display systems
// GDK_BACKEND lists, in its order (Wayland, then X11, when it is unset or "*"), each with the
// display it names, Wayland's default "wayland-0" included.
#pragma once

#include <string>

namespace platform::driver::gtk {

// The values of GDK_BACKEND, WAYLAND_DISPLAY and DISPLAY; null or empty when unset.
std::string DisplayProblem(const char* backends, const char* wayland, const char* x11);

}  // namespace platform::driver::gtk
