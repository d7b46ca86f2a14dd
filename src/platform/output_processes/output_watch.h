// The outputs of a Wayland compositor, as they come and go, for a parent that gives each one a
// process of its own; and whether the compositor has what those processes need.
//
// Plain libwayland-client on the default queue; the caller polls fd() and calls Dispatch().
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::output_processes {

struct OutputChange {
  bool added = false;  // else removed
  uint32_t id = 0;     // the output's global name: stays the same while it is plugged in
  std::string name;    // HDMI-A-1
};

// libwayland's own log lines ("error: XDG_RUNTIME_DIR is invalid ...") are not said: each
// failure they come with is said in the program's one line (errno tells the rest). For the
// whole process, parent and outputs' processes alike; before the first connection.
void SilenceWaylandLog();

class OutputWatch {
 public:
  // Connects to WAYLAND_DISPLAY. Null with a one-line reason in *error when there is no Wayland
  // session, the compositor lacks the layer shell or xdg-output, or it went during the look
  // (*lost then true).
  static std::unique_ptr<OutputWatch> Connect(std::string* error, bool* lost);
  ~OutputWatch();
  OutputWatch(const OutputWatch&) = delete;
  OutputWatch& operator=(const OutputWatch&) = delete;

  int fd() const { return wl_display_get_fd(display_); }
  // Reads and handles what came; false when the connection is gone.
  bool Dispatch();
  // Whether the compositor still answers (a round trip, which may bring changes).
  bool Alive();
  // Whether the output of this id is plugged in, as far as the last dispatch tells.
  bool Has(uint32_t id) const;
  // What changed since the last call, oldest first: every output there is comes once as added.
  std::vector<OutputChange> TakeChanges();
  // The display's name, for messages.
  const std::string& displayName() const { return displayName_; }

 private:
  struct Output;
  explicit OutputWatch(wl_display* display);
  static void OnGlobal(void* self, wl_registry* registry, uint32_t id, const char* interface,
                       uint32_t version);
  static void OnGlobalRemove(void* self, wl_registry* registry, uint32_t id);
  // Names the outputs bound since the last call: they become changes.
  bool NameNewOutputs();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  std::string displayName_;
  bool layerShell_ = false;
  bool xdgOutput_ = false;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::vector<OutputChange> changes_;
};

}  // namespace platform::output_processes
