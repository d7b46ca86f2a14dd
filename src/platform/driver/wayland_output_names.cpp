/*
 * Asks the compositor for output names with a registry made for this one call. The first round
 * trip lets OnGlobal bind the xdg-output manager; the second lets OnName write each name straight
 * into the caller's vector. The protocol objects and the queue are destroyed before the call
 * returns.
 */
#include "driver/wayland_output_names.h"

#include <cstring>
#include <memory>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::driver {
namespace {

// Since version 2 the name comes once, right after the object is made.
constexpr uint32_t kNameVersion = 2;

struct Lookup {
  zxdg_output_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto* lookup = static_cast<Lookup*>(data);
  if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) != 0 || lookup->manager) {
    return;
  }
  // An older manager is left unbound, so NameWaylandOutputs finds it null and returns false.
  if (version < kNameVersion) return;
  lookup->manager = static_cast<zxdg_output_manager_v1*>(
      wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, kNameVersion));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

// libwayland calls the listener's slot for each event that arrives, so the unused ones need a
// function too.
void OnPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void OnSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void OnDone(void*, zxdg_output_v1*) {}
void OnName(void* data, zxdg_output_v1*, const char* name) {
  *static_cast<std::string*>(data) = name;
}
void OnDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kOutput = {OnPosition, OnSize, OnDone, OnName, OnDescription};

struct QueueDeleter {
  void operator()(wl_event_queue* queue) const { wl_event_queue_destroy(queue); }
};

}  // namespace

bool NameWaylandOutputs(wl_display* display, const std::vector<wl_output*>& outputs,
                        std::vector<std::string>* names) {
  names->assign(outputs.size(), std::string());
  std::unique_ptr<wl_event_queue, QueueDeleter> queue(wl_display_create_queue(display));
  // New objects inherit the queue of the proxy they are made from, so the wrapper puts the
  // registry, and through it the manager and its outputs, on the private queue from birth without
  // moving the display itself.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue.get());
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  Lookup lookup;
  wl_registry_add_listener(registry, &kRegistry, &lookup);
  bool named = wl_display_roundtrip_queue(display, queue.get()) >= 0 && lookup.manager != nullptr;
  std::vector<zxdg_output_v1*> asked;
  if (named) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      zxdg_output_v1* output = zxdg_output_manager_v1_get_xdg_output(lookup.manager, outputs[i]);
      // The listener keeps a pointer into names, which already has its full size and must not be
      // resized before the round trip ends.
      zxdg_output_v1_add_listener(output, &kOutput, &(*names)[i]);
      asked.push_back(output);
    }
    named = wl_display_roundtrip_queue(display, queue.get()) >= 0;
  }
  // The proxies go before their queue, which is destroyed on return.
  for (zxdg_output_v1* output : asked) zxdg_output_v1_destroy(output);
  if (lookup.manager != nullptr) zxdg_output_manager_v1_destroy(lookup.manager);
  wl_registry_destroy(registry);
  return named;
}

}  // namespace platform::driver
