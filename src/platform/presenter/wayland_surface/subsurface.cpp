/*
 * Builds a desynchronized surface above a parent and keeps the state its pictures are shown with.
 * Make runs Bind, and a failure at any step there discards the half-built object through the
 * destructor. Fit records the client's place and size; DescribeBuffer then turns that into pending
 * surface state and AskRepaint requests the pacing callback, both before the commit, which the
 * caller makes. OnRepaint clears the pending callback and tells the owner, who may then ask again.
 */
#include "presenter/wayland_surface/subsurface.h"

#include <cassert>
#include <cstring>

#include "viewporter-client-protocol.h"

namespace platform::presenter {
namespace {

struct Globals {
  wl_shm* shm = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wp_viewporter* viewporter = nullptr;
};

// Binds at version 1, which any advertised global supports, so the version argument is ignored.
// The null checks keep the first global of each kind; a second bind would overwrite the pointer
// and leak the first proxy.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && globals->shm == nullptr) {
    globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 &&
             globals->subcompositor == nullptr) {
    globals->subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 &&
             globals->viewporter == nullptr) {
    globals->viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  }
}

// Empty but needed: libwayland calls through the listener's entry, and a null one would abort the
// process.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
constexpr wl_callback_listener kRepaintListener = {WaylandSubsurface::OnRepaint};

}  // namespace

std::unique_ptr<WaylandSubsurface> WaylandSubsurface::Make(wl_display* display,
                                                           wl_compositor* compositor,
                                                           wl_surface* parent, bool shm,
                                                           std::function<void()> repainted,
                                                           ScaleHearing rescaled) {
  if (display == nullptr || compositor == nullptr || parent == nullptr) return nullptr;
  std::unique_ptr<WaylandSubsurface> made(new WaylandSubsurface(display, std::move(repainted)));
  if (!made->Bind(compositor, parent, shm, std::move(rescaled))) return nullptr;
  return made;
}

WaylandSubsurface::WaylandSubsurface(wl_display* display, std::function<void()> repainted)
    : display_(display), repainted_(std::move(repainted)) {}

bool WaylandSubsurface::Bind(wl_compositor* compositor, wl_surface* parent, bool shm,
                             ScaleHearing rescaled) {
  // The registry is made through a wrapper of the display, so it and all that is bound from it
  // start on the private queue. Setting the queue on display_ itself would move the toolkit's own
  // events too.
  wl_event_queue* queue = wl_display_create_queue(display_);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  Globals globals;
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  // The registry announces its globals before the round trip's reply, so globals is filled once
  // this returns.
  const bool answered = wl_display_roundtrip_queue(display_, queue) >= 0;
  shm_ = globals.shm;
  subcompositor_ = globals.subcompositor;
  viewporter_ = globals.viewporter;
  // Back to the default queue (null) before the private one is destroyed; proxies left on it would
  // have no queue to deliver their events.
  for (void* proxy : {static_cast<void*>(shm_), static_cast<void*>(subcompositor_),
                      static_cast<void*>(viewporter_)}) {
    if (proxy != nullptr) wl_proxy_set_queue(static_cast<wl_proxy*>(proxy), nullptr);
  }
  wl_registry_destroy(registry);
  wl_proxy_wrapper_destroy(wrapper);
  wl_event_queue_destroy(queue);
  if (!answered || subcompositor_ == nullptr || (shm && shm_ == nullptr)) return false;

  surface_ = wl_compositor_create_surface(compositor);
  subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, surface_, parent);
  if (surface_ == nullptr || subsurface_ == nullptr) return false;
  wl_subsurface_set_desync(subsurface_);
  wl_subsurface_place_above(subsurface_, parent);
  // An empty region takes no input; a null region would mean the opposite, the whole surface. The
  // compositor copies the region, so it can be destroyed at once.
  wl_region* nothing = wl_compositor_create_region(compositor);
  wl_surface_set_input_region(surface_, nothing);
  wl_region_destroy(nothing);
  // Borrowed: DescribeBuffer makes regions with it, and the destructor leaves it alone, so the
  // caller must keep it alive.
  compositor_ = compositor;
  if (viewporter_ != nullptr) viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
  watch_ = WaylandScaleWatch::Make(display_, surface_, viewport_ != nullptr, std::move(rescaled));
  return watch_ != nullptr;
}

// Undone from the dependents down: the watch needs the surface alive, and the viewport and
// subsurface are extensions of it, so the surface goes after them. The null checks let this also
// clean up after a Bind that stopped halfway. The flush sends the requests now rather than at the
// toolkit's next one.
WaylandSubsurface::~WaylandSubsurface() {
  watch_.reset();
  if (repaint_ != nullptr) wl_callback_destroy(repaint_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
  if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  wl_display_flush(display_);
}

// A new subsurface sits at 0,0, as x_ and y_ start, so an unchanged position sends nothing. A
// scale of zero or less is stored as 1.
void WaylandSubsurface::Fit(const Placement& placement) {
  if (placement.logicalX != x_ || placement.logicalY != y_) {
    wl_subsurface_set_position(subsurface_, placement.logicalX, placement.logicalY);
    x_ = placement.logicalX;
    y_ = placement.logicalY;
  }
  fitted_ = {placement.deviceWidth, placement.deviceHeight, placement.logicalWidth,
             placement.logicalHeight, placement.scale > 0 ? placement.scale : 1};
}

bool WaylandSubsurface::SizeTaken(const PixelSource& client) const {
  const SIZEL size = client.Size();
  return fitted_.width > 0 && fitted_.height > 0 && size.cx == fitted_.width &&
         size.cy == fitted_.height;
}

// Sends only what differs from shown_. That is enough because scale, destination and opaque region
// persist on the surface from commit to commit; the requests made here are pending until the
// caller's commit applies them together with the buffer.
void WaylandSubsurface::DescribeBuffer(int width, int height) {
  showing_ = true;
  const wayland_scale::Shown shown =
      wayland_scale::Show(width, height, fitted_, viewport_ != nullptr);
  if (shown == shown_) return;
  if (shown.bufferScale != shown_.bufferScale) {
    wl_surface_set_buffer_scale(surface_, shown.bufferScale);
  }
  if (viewport_ != nullptr && (shown.destinationWidth != shown_.destinationWidth ||
                               shown.destinationHeight != shown_.destinationHeight)) {
    wp_viewport_set_destination(viewport_, shown.destinationWidth, shown.destinationHeight);
  }
  wl_region* opaque = wl_compositor_create_region(compositor_);
  wl_region_add(opaque, 0, 0, shown.surfaceWidth, shown.surfaceHeight);
  wl_surface_set_opaque_region(surface_, opaque);
  wl_region_destroy(opaque);
  shown_ = shown;
}

// Attaching no buffer and committing unmaps the surface. shown_ is kept, since the surface's
// scale, destination and opaque region outlive the buffer.
void WaylandSubsurface::Hide() {
  if (!showing_) return;
  wl_surface_attach(surface_, nullptr, 0, 0);
  wl_surface_commit(surface_);
  wl_display_flush(display_);
  showing_ = false;
}

// Must precede the commit it is meant for, as the request is part of the pending state. Call it
// only when none is pending: repaint_ holds a single callback.
void WaylandSubsurface::AskRepaint() {
  repaint_ = wl_surface_frame(surface_);
  wl_callback_add_listener(repaint_, &kRepaintListener, this);
  asked_ = std::chrono::steady_clock::now();
}

// With a callback asked for at 0 ms, this is false at 199 ms and true from 200 ms until the
// callback comes.
bool WaylandSubsurface::Unseen() const {
  return repaint_ != nullptr && std::chrono::steady_clock::now() - asked_ >= kUnseenAfter;
}

void WaylandSubsurface::OnRepaint(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<WaylandSubsurface*>(data);
  // The compositor answers only what was asked of it.
  assert(callback == self->repaint_ && "a frame done for a callback not awaited");
  // The callback fires once and is done with. repaint_ is cleared before repainted_ runs, so that
  // the owner can draw and call AskRepaint from inside it.
  wl_callback_destroy(callback);
  self->repaint_ = nullptr;
  self->repainted_();
}

}  // namespace platform::presenter
