// Which scale a surface of ours is shown at, heard from the compositor as it changes: the
// fractional-scale protocol's preferred scale where it is offered, else the outputs the surface
// is on (wl_surface.enter and leave, each output's mode, integer scale and xdg-output logical
// size). The choice among them is wayland_scale::Choose's.
//
// Plain libwayland-client. The globals are looked up and the outputs' first facts read on a queue
// of its own, so that those round trips dispatch nothing of the toolkit's; what it binds then
// lives on the default queue, whose dispatcher (the toolkit) delivers the changes on the
// presenter's thread.
#pragma once

#include <wayland-client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presenter/wayland_surface/scale.h"

struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform::presenter {

// Who hears the scale a surface is shown at, each time it changes, and what is known of where
// the surface is.
struct ScaleHearing {
  std::function<void(wayland_scale::Chosen)> changed;
  // The one output it is on, by name (xdg-output's), for a surface the compositor may tell no
  // output it enters (sway's subsurfaces of a layer surface); empty where it may be on any.
  std::string output;
};

class WaylandScaleWatch {
 public:
  // Watches surface, which the caller keeps until the watch is gone. fractional: whether a
  // scale that is no whole number may be chosen (the surface can be shown through a viewport).
  // heard.changed hears every new choice.
  static std::unique_ptr<WaylandScaleWatch> Make(wl_display* display, wl_surface* surface,
                                                 bool fractional, ScaleHearing heard);
  ~WaylandScaleWatch();
  WaylandScaleWatch(const WaylandScaleWatch&) = delete;
  WaylandScaleWatch& operator=(const WaylandScaleWatch&) = delete;

  wayland_scale::Chosen chosen() const { return chosen_; }
  // Chooses again, after an output's facts changed; tells a new choice.
  void Recount();

  struct Output;

 private:
  WaylandScaleWatch(wl_display* display, bool fractional, ScaleHearing heard);
  bool Bind(wl_surface* surface);
  void AddOutput(wl_registry* registry, uint32_t name, uint32_t version);
  void RemoveOutput(uint32_t name);

  static void OnGlobal(void* self, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
  static void OnGlobalRemove(void* self, wl_registry* registry, uint32_t name);
  static void OnEnter(void* self, wl_surface* surface, wl_output* output);
  static void OnLeave(void* self, wl_surface* surface, wl_output* output);
  static void OnPreferredScale(void* self, wp_fractional_scale_v1* object, uint32_t scale);

  wl_display* display_;
  bool fractional_;
  ScaleHearing heard_;
  wl_registry* registry_ = nullptr;
  zxdg_output_manager_v1* xdgOutputs_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;
  wp_fractional_scale_v1* preferred_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  int preferred120_ = 0;
  wayland_scale::Chosen chosen_;
  bool started_ = false;  // the first facts are in: changes are told from now on
};

}  // namespace platform::presenter
