// Outputs by their names (HDMI-A-1, HEADLESS-2), as the compositor gives them through
// xdg-output: the one name a user, the compositor's configuration and a parent process that hands
// outputs to its children all know an output by.
//
// Plain libwayland-client, on a queue of its own: nothing else the display's clients have queued
// is dispatched meanwhile.
#pragma once

#include <wayland-client.h>

#include <string>
#include <vector>

namespace platform::driver {

// The names of these outputs, in their order; an empty name where the compositor gave none.
// Blocks for two round trips. False when the compositor has no xdg-output or the connection
// failed.
bool NameWaylandOutputs(wl_display* display, const std::vector<wl_output*>& outputs,
                        std::vector<std::string>* names);

}  // namespace platform::driver
