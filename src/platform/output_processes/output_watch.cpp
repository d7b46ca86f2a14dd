/*
 * Keeps one Wayland connection and turns the compositor's announcements into a queue of outputs
 * added and removed. The registry callbacks run inside roundtrips and dispatches and only record
 * what came or went; NameNewOutputs then looks up names and queues the additions. Connect,
 * Dispatch and Alive all end in that step, and TakeChanges empties the queue.
 */
#include "output_processes/output_watch.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/message_line.h"
#include "driver/display_lost.h"
#include "driver/wayland_output_names.h"

namespace platform::output_processes {

struct OutputWatch::Output {
  uint32_t id = 0;
  wl_output* output = nullptr;
  bool named = false;  // announced as added
  std::string name;
  ~Output() {
    if (output != nullptr) wl_output_destroy(output);
  }
};

namespace {

void DropWaylandLog(const char*, va_list) {}

}  // namespace

void SilenceWaylandLog() {
  wl_log_set_handler_client(DropWaylandLog);
}

// Null with *error set on failure; *lost is true only when a connection that had been made broke,
// which Parent::Connect turns into a different exit status.
std::unique_ptr<OutputWatch> OutputWatch::Connect(std::string* error, bool* lost) {
  *lost = false;
  const char* named = std::getenv("WAYLAND_DISPLAY");
  if (named == nullptr || *named == '\0') {
    *error = "needs a Wayland session: WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  const std::string name = Quote(named);
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    *error = "cannot connect to the Wayland display " + name + ": " + std::strerror(errno);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An absolute socket path does not need the runtime directory, so the hint is left out for
    // one.
    if (named[0] != '/' && (runtime == nullptr || *runtime == '\0')) {
      *error += " (XDG_RUNTIME_DIR, where its socket is, is not set)";
    }
    return nullptr;
  }
  // From here self owns the connection, so each early return below disconnects through the
  // destructor.
  std::unique_ptr<OutputWatch> self(new OutputWatch(display));
  self->displayName_ = named;
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_registry_listener listener = {OnGlobal, OnGlobalRemove};
  self->registry_ = wl_display_get_registry(display);
  wl_registry_add_listener(self->registry_, &listener, self.get());
  // Waits until the globals present now have gone through OnGlobal; the two checks below rely on
  // it.
  if (wl_display_roundtrip(display) < 0) {
    *error = driver::DisplayLostLine(named);
    *lost = true;
    return nullptr;
  }
  if (!self->layerShell_) {
    *error =
        "the compositor on " + name +
        " has no layer shell (zwlr_layer_shell_v1), which --overlay and --background need "
        "(sway and KDE Plasma have it; GNOME and weston do not): run huewhirl full screen (F11) "
        "instead";
    return nullptr;
  }
  if (!self->xdgOutput_) {
    *error = "the compositor on " + name + " does not name its outputs (zxdg_output_manager_v1)";
    return nullptr;
  }
  if (!self->NameNewOutputs()) {
    *error = driver::DisplayLostLine(named);
    *lost = true;
    return nullptr;
  }
  return self;
}

OutputWatch::OutputWatch(wl_display* display) : display_(display) {}

OutputWatch::~OutputWatch() {
  // The proxies must be destroyed while the display they belong to is still connected.
  outputs_.clear();
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void OutputWatch::OnGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface,
                           uint32_t) {
  auto* self = static_cast<OutputWatch*>(data);
  if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) self->layerShell_ = true;
  if (std::strcmp(interface, "zxdg_output_manager_v1") == 0) self->xdgOutput_ = true;
  if (std::strcmp(interface, wl_output_interface.name) != 0) return;
  auto output = std::make_unique<Output>();
  output->id = id;
  output->output = static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, 1));
  self->outputs_.push_back(std::move(output));
}

void OutputWatch::OnGlobalRemove(void* data, wl_registry*, uint32_t id) {
  auto* self = static_cast<OutputWatch*>(data);
  for (auto it = self->outputs_.begin(); it != self->outputs_.end(); ++it) {
    if ((*it)->id != id) continue;
    // An output that left before it was named was never reported as added, so its removal is not
    // reported either.
    if ((*it)->named) self->changes_.push_back({false, id, (*it)->name});
    self->outputs_.erase(it);
    return;
  }
}

// Entry i of fresh, proxies and names is the same output. One left without a name stays unnamed
// and is tried again on the next call.
bool OutputWatch::NameNewOutputs() {
  std::vector<Output*> fresh;
  std::vector<wl_output*> proxies;
  for (auto& output : outputs_) {
    if (output->named) continue;
    fresh.push_back(output.get());
    proxies.push_back(output->output);
  }
  if (fresh.empty()) return true;
  std::vector<std::string> names;
  if (!driver::NameWaylandOutputs(display_, proxies, &names)) return false;
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    // An output that went during the look, before it had a name, is gone at the next dispatch.
    if (names[i].empty()) continue;
    fresh[i]->named = true;
    fresh[i]->name = names[i];
    changes_.push_back({true, fresh[i]->id, names[i]});
  }
  return true;
}

bool OutputWatch::Dispatch() {
  // Blocks when no event is waiting, so Parent::Loop calls it only after poll reports the
  // descriptor.
  if (wl_display_dispatch(display_) < 0) return false;
  return NameNewOutputs() && wl_display_flush(display_) >= 0;
}

// The roundtrip needs the compositor's answer, so a dead connection shows here. Events it reads no
// longer wake poll, so a caller that goes on must take the changes itself, as Parent::Restart does
// through Follow.
bool OutputWatch::Alive() {
  return wl_display_roundtrip(display_) >= 0 && NameNewOutputs();
}

// Also true for an output that has no name yet.
bool OutputWatch::Has(uint32_t id) const {
  for (const auto& output : outputs_) {
    if (output->id == id) return true;
  }
  return false;
}

std::vector<OutputChange> OutputWatch::TakeChanges() {
  return std::exchange(changes_, {});
}

}  // namespace platform::output_processes
