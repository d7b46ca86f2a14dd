/*
 * Listens to a surface and the display's outputs and tells its hearer the scale to draw at
 * whenever that choice changes. Bind first gathers the facts on a private event queue, then moves
 * the objects to the display's default queue, where later events arrive. The listeners store what
 * they hear in the Output records or in the preferred scale, and Recount turns all of it into one
 * choice through wayland_scale::Choose. Until Bind has finished, started_ keeps Recount from
 * reporting a choice made from half the facts.
 */
#include "presenter/wayland_surface/scale_watch.h"

#include <algorithm>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::presenter {

// One bound output and what it said of itself. Its address is the listeners' data, so each lives
// on the heap behind a unique_ptr and stays put while the vector grows.
struct WaylandScaleWatch::Output {
  WaylandScaleWatch* owner = nullptr;
  uint32_t name = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  wayland_scale::OutputFacts facts;
  bool entered = false;
  std::string outputName;  // xdg-output's

  ~Output() {
    if (xdg != nullptr) zxdg_output_v1_destroy(xdg);
    if (output == nullptr) return;
    // The release request exists from version 3 on; on an older object only the client's proxy can
    // be destroyed.
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output);
    } else {
      wl_output_destroy(output);
    }
  }
};

namespace {

using Output = WaylandScaleWatch::Output;

void OnGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t transform) {
  auto* output = static_cast<Output*>(data);
  // Flips alone keep the sides as they are; only the quarter turns swap them, which makes
  // OutputScale measure the mode's height against the logical width.
  output->facts.turned =
      transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
      transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  wayland_scale::HearMode(static_cast<Output*>(data)->facts, flags, width, height);
}

void OnScale(void* data, wl_output*, int32_t factor) {
  // Only stored: the done event that ends the batch recounts, so a new scale is not combined with
  // an old mode.
  static_cast<Output*>(data)->facts.integer = factor;
}

void OnLogicalPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}

void OnLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* output = static_cast<Output*>(data);
  output->facts.logicalWidth = width;
  output->facts.logicalHeight = height;
}

void OnXdgName(void* data, zxdg_output_v1*, const char* name) {
  static_cast<Output*>(data)->outputName = name;
}
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}

// A batch of an output's facts is complete: wl_output.done, or xdg-output's own done (which
// versions from 3 on leave to wl_output.done).
void OnOutputDone(void* data, wl_output*) {
  static_cast<Output*>(data)->owner->Recount();
}
void OnXdgDone(void* data, zxdg_output_v1*) {
  static_cast<Output*>(data)->owner->Recount();
}

// Versions 4's name and description are not asked for.
constexpr wl_output_listener kOutputListener = {.geometry = OnGeometry,
                                                .mode = OnMode,
                                                .done = OnOutputDone,
                                                .scale = OnScale,
                                                .name = nullptr,
                                                .description = nullptr};
constexpr zxdg_output_v1_listener kXdgOutputListener = {.logical_position = OnLogicalPosition,
                                                        .logical_size = OnLogicalSize,
                                                        .done = OnXdgDone,
                                                        .name = OnXdgName,
                                                        .description = OnXdgDescription};

template <typename T>
void ToDefaultQueue(T* proxy) {
  // A null queue means the display's default one.
  if (proxy != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(proxy), nullptr);
}

}  // namespace

std::unique_ptr<WaylandScaleWatch> WaylandScaleWatch::Make(wl_display* display, wl_surface* surface,
                                                           bool fractional, ScaleHearing heard) {
  if (display == nullptr || surface == nullptr) return nullptr;
  std::unique_ptr<WaylandScaleWatch> made(
      new WaylandScaleWatch(display, fractional, std::move(heard)));
  // When Bind fails, the destructor gives back whatever was bound up to then.
  if (!made->Bind(surface)) return nullptr;
  return made;
}

WaylandScaleWatch::WaylandScaleWatch(wl_display* display, bool fractional, ScaleHearing heard)
    : display_(display), fractional_(fractional), heard_(std::move(heard)) {}

bool WaylandScaleWatch::Bind(wl_surface* surface) {
  static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
  static constexpr wl_surface_listener kSurfaceListener = {.enter = OnEnter, .leave = OnLeave};
  static constexpr wp_fractional_scale_v1_listener kPreferredListener = {OnPreferredScale};

  // With a queue of its own, the roundtrips below dispatch only the events of these objects, and
  // no listener of the toolkit runs in the middle of Bind.
  wl_event_queue* queue = wl_display_create_queue(display_);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  // The queue is set on a wrapper, so the display itself keeps its own. The registry made through
  // the wrapper starts on the private queue, and what is bound from the registry inherits it, so
  // no early event can land elsewhere.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  registry_ = wl_display_get_registry(wrapper);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then what the outputs bound among them say of themselves.
  bool answered = wl_display_roundtrip_queue(display_, queue) >= 0;
  // The manager is known only after the first roundtrip. Asking before the second lets a preferred
  // scale sent in answer count in the first choice.
  if (answered && fractional_ && fractionalScales_ != nullptr) {
    preferred_ = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScales_, surface);
    wp_fractional_scale_v1_add_listener(preferred_, &kPreferredListener, this);
  }
  answered = answered && wl_display_roundtrip_queue(display_, queue) >= 0;
  // Every proxy must leave the private queue before it is destroyed below, also when a roundtrip
  // failed, as the destructor still uses them.
  ToDefaultQueue(registry_);
  ToDefaultQueue(xdgOutputs_);
  ToDefaultQueue(fractionalScales_);
  ToDefaultQueue(preferred_);
  for (auto& output : outputs_) {
    ToDefaultQueue(output->output);
    ToDefaultQueue(output->xdg);
  }
  wl_proxy_wrapper_destroy(wrapper);
  wl_event_queue_destroy(queue);
  if (!answered) return false;
  // The listener holds this object and is not taken back by the destructor, so the surface's
  // events must end before the watch does.
  wl_surface_add_listener(surface, &kSurfaceListener, this);
  started_ = true;
  chosen_ = {};
  // The first choice is heard from in here, before Make has returned the watch to its caller. If
  // nothing is known, the choice equals the empty one and nothing is heard.
  Recount();
  return true;
}

WaylandScaleWatch::~WaylandScaleWatch() {
  // Objects go before the managers they came from: the preferred scale before its manager, and the
  // outputs, with their xdg-outputs, before theirs.
  if (preferred_ != nullptr) wp_fractional_scale_v1_destroy(preferred_);
  outputs_.clear();
  if (fractionalScales_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScales_);
  if (xdgOutputs_ != nullptr) zxdg_output_manager_v1_destroy(xdgOutputs_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
}

void WaylandScaleWatch::OnGlobal(void* data, wl_registry* registry, uint32_t name,
                                 const char* interface, uint32_t version) {
  auto* self = static_cast<WaylandScaleWatch*>(data);
  if (std::strcmp(interface, wl_output_interface.name) == 0) {
    self->AddOutput(registry, name, version);
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
             self->xdgOutputs_ == nullptr) {
    self->xdgOutputs_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
        registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 3)));
    // Globals come in any order. Outputs announced before this manager get their xdg-output here,
    // later ones in AddOutput.
    for (auto& output : self->outputs_) {
      output->xdg = zxdg_output_manager_v1_get_xdg_output(self->xdgOutputs_, output->output);
      zxdg_output_v1_add_listener(output->xdg, &kXdgOutputListener, output.get());
    }
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0 &&
             self->fractionalScales_ == nullptr) {
    self->fractionalScales_ = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
  }
}

void WaylandScaleWatch::AddOutput(wl_registry* registry, uint32_t name, uint32_t version) {
  // Version 2 brings the integer scale and done; 3 the release.
  if (version < 2) return;
  auto output = std::make_unique<Output>();
  output->owner = this;
  output->name = name;
  // The cap at 3 also keeps version 4's events away, for which the listener has null entries.
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 3)));
  wl_output_add_listener(output->output, &kOutputListener, output.get());
  if (xdgOutputs_ != nullptr) {
    output->xdg = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output->output);
    zxdg_output_v1_add_listener(output->xdg, &kXdgOutputListener, output.get());
  }
  outputs_.push_back(std::move(output));
}

void WaylandScaleWatch::OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  static_cast<WaylandScaleWatch*>(data)->RemoveOutput(name);
}

void WaylandScaleWatch::RemoveOutput(uint32_t name) {
  const auto gone = std::remove_if(outputs_.begin(), outputs_.end(),
                                   [name](const auto& output) { return output->name == name; });
  // The name may belong to a global of another kind, as every removal comes through here.
  if (gone == outputs_.end()) return;
  outputs_.erase(gone, outputs_.end());
  Recount();
}

// The compositor names outputs by the client's own objects for them: the toolkit's as well as
// ours; only ours are known here.
void WaylandScaleWatch::OnEnter(void* data, wl_surface*, wl_output* entered) {
  auto* self = static_cast<WaylandScaleWatch*>(data);
  for (auto& output : self->outputs_) {
    if (output->output == entered) output->entered = true;
  }
  self->Recount();
}

void WaylandScaleWatch::OnLeave(void* data, wl_surface*, wl_output* left) {
  auto* self = static_cast<WaylandScaleWatch*>(data);
  for (auto& output : self->outputs_) {
    // After the last output is left, none is entered and, without a preferred scale, Choose
    // returns the previous choice, so the hearer is not called between two outputs.
    if (output->output == left) output->entered = false;
  }
  self->Recount();
}

void WaylandScaleWatch::OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto* self = static_cast<WaylandScaleWatch*>(data);
  // Already in 120ths, and used at once: no done event follows it.
  self->preferred120_ = static_cast<int>(scale);
  self->Recount();
}

void WaylandScaleWatch::Recount() {
  if (!started_) return;
  std::vector<wayland_scale::OutputFacts> entered, all;
  for (const auto& output : outputs_) {
    // A copy, so that clearing the logical size below leaves the output's own record whole. With
    // it cleared, OutputScale falls back to the integer scale.
    wayland_scale::OutputFacts facts = output->facts;
    // Without a viewport only whole scales can be shown.
    if (!fractional_) facts.logicalWidth = facts.logicalHeight = 0;
    all.push_back(facts);
    // An output the hearer named counts as entered even before the surface is on it. The check for
    // an empty name keeps outputs that sent no name from matching.
    if (output->entered || (!heard_.output.empty() && output->outputName == heard_.output)) {
      entered.push_back(facts);
    }
  }
  const wayland_scale::Chosen chosen = wayland_scale::Choose(preferred120_, entered, all, chosen_);
  // A change of source alone is news too: 240 from the integer scale and then 240 as the preferred
  // one is heard twice.
  if (chosen.scale120 == chosen_.scale120 && chosen.source == chosen_.source) return;
  // Stored before the call, so that a Recount reached from inside the hearer compares with the new
  // choice.
  chosen_ = chosen;
  if (heard_.changed) heard_.changed(chosen_);
}

}  // namespace platform::presenter
