/*
 * Shows the program's client on a Wayland layer surface that fills one named output, either as its
 * background or as an overlay that ends when the user does something. The driver's constructor
 * connects and binds the compositor's globals, CreateFrame finds the output and opens the view,
 * and the compositor's first configure brings the size, the blank picture and the presenter.
 * Wayland listeners do not call the program: they leave flags such as sizePending_ and ending_,
 * and Deliver turns these into calls of the sink from WaitForEvents. Wake and WakeToPresent touch
 * just the wake descriptor and an atomic flag, so that other threads can call them.
 */
#include "driver/layer/layer_driver.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/message_line.h"
#include "common/unseen_gate.h"
#include "driver/connection_watch.h"
#include "driver/display_lost.h"
#include "driver/unshown_boxes.h"
#include "driver/wake_fd.h"
#include "driver/wayland_output_names.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "presenter/choice/presenter_list.h"
#include "presenter/choice/wayland_choice.h"
#include "presenter/wayland_surface/scale.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace platform::driver::layer {
namespace {

namespace wayland_scale = presenter::wayland_scale;

class LayerDriver;

// The layer surface and what shows on it.
class LayerView final : public FrameView {
 public:
  // Makes no Wayland object yet: Open does that, and the presenter waits for the first configure.
  // The other methods and the destructor therefore have to cope with null members. The driver and
  // the client must outlive the view.
  LayerView(LayerDriver& driver, HWND frame, PixelSource& client)
      : driver_(driver), frame_(frame), client_(client) {}
  ~LayerView() override;
  LayerView(const LayerView&) = delete;
  LayerView& operator=(const LayerView&) = delete;

  // Asks the compositor for the surface on that output; false when it cannot be had.
  bool Open(wl_output* output);

  void Present() override;
  // The compositor places and sizes a layer.
  void FrameCommand(USHORT) override {}

  HWND frame() const { return frame_; }
  PixelSource& client() { return client_; }
  // The client's size in device pels, once the compositor configured the surface.
  SIZEL DeviceSize() const { return {placement_.deviceWidth, placement_.deviceHeight}; }
  // Tells the driver whether the presenter makes pictures now.
  void ReportPaused();
  // Says again that it takes the keyboard.
  void TakeKeyboardAgain();

 private:
  static void OnConfigure(void* self, zwlr_layer_surface_v1* surface, uint32_t serial,
                          uint32_t width, uint32_t height);
  static void OnClosed(void* self, zwlr_layer_surface_v1* surface);
  static constexpr zwlr_layer_surface_v1_listener kListener = {OnConfigure, OnClosed};

  // The one pel the layer surface itself shows, over the whole output.
  bool ShowBlank();
  // Works out the placement from the logical size and the scale, hands it to the presenter and
  // marks the size as changed.
  void Refit();

  LayerDriver& driver_;
  const HWND frame_;
  PixelSource& client_;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  // Null until the first configure has been answered with a picture; OnConfigure and
  // TakeKeyboardAgain use it to tell whether that has happened.
  wl_buffer* blank_ = nullptr;
  // In the compositor's logical units, as the last configure gave them; device pels come from
  // these and scale120_.
  int logicalWidth_ = 0, logicalHeight_ = 0;
  int scale120_ = wayland_scale::kDenominator;  // until the presenter hears the output's
  presenter::Placement placement_;
  std::unique_ptr<presenter::Presenter> presenter_;
  // What the driver was last told, so that it hears changes alone and the destructor knows whether
  // there is a pause to lift.
  bool reportedPaused_ = false;
};

class LayerDriver final : public Driver {
 public:
  // A failure to connect or a missing global leaves open_ false. The object then still exists, but
  // has no capabilities, makes no frame and returns from WaitForEvents at once.
  explicit LayerDriver(LayerSpec spec);
  ~LayerDriver() override;

  LONG Capabilities() override { return open_ ? CAPS_PALETTE_MANAGER : 0; }
  std::unique_ptr<FrameView> CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                         LONG* clientHeight) override;
  void OpenMessageBox(ULONG box, HWND, const std::string&, const std::string&) override {
    boxes_.Add(box);  // nowhere to show one
  }
  void DismissMessageBox(ULONG) override {}
  void WaitForEvents(EventSink& sink) override;
  void Wake() override { wake_.Wake(); }
  void WakeToPresent() override {
    // Nothing to show while the compositor shows nothing of the surface.
    if (!paused_.load()) Wake();
  }

  // For the view.
  wl_display* display() const { return display_; }
  wl_compositor* compositor() const { return compositor_; }
  wl_shm* shm() const { return shm_; }
  wp_viewporter* viewporter() const { return viewporter_; }
  zwlr_layer_shell_v1* shell() const { return shell_; }
  const LayerSpec& spec() const { return spec_; }
  // The view belongs to CreateFrame's caller, and view_ merely points to it; the view's destructor
  // calls this so that no later event reaches a dead view.
  void Forget() { view_ = nullptr; }
  void Paused(bool paused) {
    paused_ = paused;
    common::SetUnseen(paused);
  }
  // Just a mark: several configures before the next Deliver become one ClientResized with the
  // latest size.
  void SizeChanged() { sizePending_ = true; }
  void End(LayerEnd why);
  // For the seat's listeners.
  void Input(SeatEvent event, double x = 0, double y = 0) {
    if (InputEndsOverlay(input_, event, x, y)) End(LayerEnd::Input);
  }

 private:
  static void OnGlobal(void* self, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
  static void OnGlobalRemove(void* self, wl_registry* registry, uint32_t name);
  static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
  static void OnCapabilities(void* self, wl_seat* seat, uint32_t capabilities);
  // The second member, the seat's name, may be null because the seat is bound at version 1, and
  // that event came with version 2.
  static constexpr wl_seat_listener kSeatListener = {OnCapabilities, nullptr};

  // Any failure of the connection is its loss.
  void Check(int result) {
    if (result < 0) EndDisplayLost();
  }
  bool Deliver(EventSink& sink);

  LayerSpec spec_;
  // Set last in the constructor, once the compositor, shared memory and layer shell are there; the
  // methods that use the connection without a view test it first.
  bool open_ = false;
  wl_display* display_ = nullptr;
  std::unique_ptr<ConnectionWatch> watch_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  zwlr_layer_shell_v1* shell_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_touch* touch_ = nullptr;
  struct Output {
    wl_output* output;
    uint32_t name;  // the registry's
  };
  std::vector<Output> outputs_;
  // Kept because the registry reports a removal by this number and not by the wl_output. Zero
  // until CreateFrame has found the output.
  uint32_t shownOn_ = 0;  // the registry's name of the output the surface is on
  WakeFd wake_;
  UnshownBoxes boxes_;
  LayerView* view_ = nullptr;
  InputEnding input_;
  // Atomic because WakeToPresent reads it on whatever thread has a new picture, while the main
  // thread sets it.
  std::atomic<bool> paused_{false};
  bool sizePending_ = false;
  // The first End sets this and later ones do nothing; endReported_ does the same for telling the
  // program, so it is asked to close once.
  bool ending_ = false;
  bool endReported_ = false;

  friend class LayerView;
  static const wl_keyboard_listener kKeyboardListener;
  static const wl_pointer_listener kPointerListener;
  static const wl_touch_listener kTouchListener;
};

// -- The driver.

LayerDriver::LayerDriver(LayerSpec spec) : spec_(std::move(spec)) {
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) {
    // A caller that gave cannotOpen deals with the failure itself, so no message is written for
    // it.
    if (spec_.cannotOpen) {
      spec_.cannotOpen();
      return;
    }
    const char* name = std::getenv("WAYLAND_DISPLAY");
    WriteMessageLine(
        std::string("cannot open the Wayland display ") +
        (name != nullptr ? "WAYLAND_DISPLAY=" + Quote(name) : "(WAYLAND_DISPLAY is not set)"));
    return;
  }
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // libwayland falls back to this name when WAYLAND_DISPLAY is not set, so a later message names
  // the display really used.
  NameLostDisplay(name != nullptr ? name : "wayland-0");
  watch_ = std::make_unique<ConnectionWatch>(wl_display_get_fd(display_));
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // One round trip is enough: the compositor announces its globals before it answers the sync, so
  // OnGlobal has run for them when this returns.
  Check(wl_display_roundtrip(display_));
  // The viewporter is not required: without it the blank picture is made as large as the output. A
  // seat is not required either; an overlay without one just hears no input.
  if (compositor_ == nullptr || shm_ == nullptr || shell_ == nullptr) {
    WriteMessageLine("the compositor has no layer shell (zwlr_layer_shell_v1)");
    return;
  }
  open_ = true;
}

// The connection goes with the process: other threads may still wake us until the very end.
LayerDriver::~LayerDriver() = default;

void LayerDriver::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                           uint32_t version) {
  auto* self = static_cast<LayerDriver*>(data);
  // Binds at the lower of what is offered and what this code handles, since asking for more than
  // is offered is a protocol error. A wl_compositor offered at version 6 is bound at 4, one
  // offered at 3 at 3.
  auto bind = [&](const wl_interface* kind, uint32_t most) {
    return wl_registry_bind(registry, name, kind, version < most ? version : most);
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    self->compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    self->shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    self->viewporter_ = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    self->shell_ = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    // The registry's number is stored beside the output, for shownOn_ and OnGlobalRemove.
    self->outputs_.push_back({static_cast<wl_output*>(bind(&wl_output_interface, 2)), name});
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr &&
             self->spec_.overlay) {
    // Only an overlay listens to the user.
    self->seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
    wl_seat_add_listener(self->seat_, &kSeatListener, self);
  }
}

// The registry gives a number without its kind, so the removal of a global that is no output also
// gets as far as the overlay's renewed request for the keyboard.
void LayerDriver::OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto* self = static_cast<LayerDriver*>(data);
  // Unplugged: nothing to show, nowhere.
  if (name == self->shownOn_) return self->End(LayerEnd::OutputGone);
  // Another output went, perhaps with the overlay that had the keyboard. sway 1.7 hands the
  // keyboard on to an exclusive overlay only when one commits a change of its layer state.
  if (self->view_ != nullptr && self->spec_.overlay) self->view_->TakeKeyboardAgain();
}

std::unique_ptr<FrameView> LayerDriver::CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                                    LONG* clientHeight) {
  *clientWidth = *clientHeight = 0;  // the size comes with the compositor's configure
  if (!open_) return nullptr;
  auto view = std::make_unique<LayerView>(*this, spec.frame, *spec.client);
  // Set before Open, because End may be called below, and Deliver needs the view's frame to tell
  // the program about it.
  view_ = view.get();
  std::vector<wl_output*> outputs;
  // Same order as outputs_, so that names[i] belongs to outputs_[i] in the loop below.
  for (const Output& output : outputs_) outputs.push_back(output.output);
  std::vector<std::string> names;
  wl_output* on = nullptr;
  if (NameWaylandOutputs(display_, outputs, &names)) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != spec_.output) continue;
      on = outputs_[i].output;
      shownOn_ = outputs_[i].name;
    }
  }
  // Unplugged between the parent's look and ours: nothing to show, nowhere.
  if (on == nullptr || !view->Open(on)) End(LayerEnd::OutputGone);
  // Returned even if the output was not found: the program gets a frame of size 0 x 0 and, at its
  // next WaitForEvents, the order to close it.
  return view;
}

// The first reason counts. The caller's callback runs here at once, whereas the program hears of
// the end later, from Deliver.
void LayerDriver::End(LayerEnd why) {
  if (ending_) return;
  ending_ = true;
  if (spec_.ending) spec_.ending(why);
}

// True when the sink was told something, which lets WaitForEvents return without blocking. Size
// and end need a frame to name, so without a view just the message boxes are dealt with.
bool LayerDriver::Deliver(EventSink& sink) {
  bool delivered = boxes_.Deliver(sink);
  if (view_ == nullptr) return delivered;
  if (sizePending_) {
    // Cleared before the sink is called, so that a size change during the call is kept for the
    // next round.
    sizePending_ = false;
    const SIZEL size = view_->DeviceSize();
    sink.ClientResized(view_->frame(), size.cx, size.cy);
    delivered = true;
  }
  if (ending_ && !endReported_) {
    endReported_ = true;
    // The end reaches the program as Close chosen from the system menu.
    sink.MenuChosen(view_->frame(), SC_CLOSE);
    delivered = true;
  }
  return delivered;
}

void LayerDriver::WaitForEvents(EventSink& sink) {
  // What is already pending goes out without a wait. After that wl_display_prepare_read refuses
  // for as long as events are queued, so the loop below dispatches them until the queue is empty
  // and this thread may read.
  if (!open_ || Deliver(sink)) return;
  while (wl_display_prepare_read(display_) != 0) Check(wl_display_dispatch_pending(display_));
  // Requests still in the buffer must leave before the poll, or the compositor may never send the
  // answer being waited for. EAGAIN means that the socket is full, not broken; the rest goes with
  // a later flush.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    // A successful prepare_read has to be followed by either a read or a cancel, so the ways out
    // from here do one or the other.
    wl_display_cancel_read(display_);
    EndDisplayLost();
  }
  // No timeout: the wait ends with something from the compositor, with Wake, or with a signal. A
  // signal makes poll return -1, which takes the cancel branch and returns to the program like an
  // ordinary wake-up.
  pollfd fds[] = {{wl_display_get_fd(display_), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
  // Tests for any bit and not POLLIN alone: a hang-up or error must also get to the read, whose
  // failure Check turns into the loss of the display.
  if (poll(fds, 2, -1) > 0 && fds[0].revents != 0) {
    Check(wl_display_read_events(display_));
  } else {
    wl_display_cancel_read(display_);
  }
  wake_.Drain();
  // The read above only queues events; the listeners run here. The Deliver at the end can then
  // pass on what they flagged within the same call.
  Check(wl_display_dispatch_pending(display_));
  // The events just dispatched may have changed whether the presenter is paused. While it is,
  // WakeToPresent wakes nobody, so waiting for the next Present to notice could leave the picture
  // standing still.
  if (view_ != nullptr) view_->ReportPaused();
  Deliver(sink);
}

// -- Input: an overlay ends at the first key, button, wheel, touch or move of the pointer.

void LayerDriver::OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* self = static_cast<LayerDriver*>(data);
  // Capabilities are sent again when a seat's devices change; the test for null keeps a second
  // announcement from adding a second listener, here and for the two devices below.
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self->keyboard_ == nullptr) {
    self->keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
  }
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && self->pointer_ == nullptr) {
    self->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
  }
  if ((capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0 && self->touch_ == nullptr) {
    self->touch_ = wl_seat_get_touch(seat);
    wl_touch_add_listener(self->touch_, &kTouchListener, self);
  }
}

// Built field by field: listeners grow members with libwayland's versions, all left empty past
// version 1.
wl_keyboard_listener KeyboardListener() {
  // The keymap's descriptor belongs to the receiver, so the handler closes it; otherwise each
  // keymap sent would leak one.
  wl_keyboard_listener listener{};
  // Not needed to know that a key went down.
  listener.keymap = [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); };
  // Empty, but it has to be there: libwayland aborts the process when an event arrives whose
  // handler is null. This goes for the empty handlers of the pointer and touch listeners too.
  listener.enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {};
  listener.leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {};
  listener.key = [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    static_cast<LayerDriver*>(data)->Input(
        state == WL_KEYBOARD_KEY_STATE_PRESSED ? SeatEvent::kKeyPress : SeatEvent::kKeyRelease);
  };
  listener.modifiers = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {};
  return listener;
}
const wl_keyboard_listener LayerDriver::kKeyboardListener = KeyboardListener();

wl_pointer_listener PointerListener() {
  wl_pointer_listener listener{};
  listener.enter = [](void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x,
                      wl_fixed_t y) {
    // A screen saver shows no pointer over the figure.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    static_cast<LayerDriver*>(data)->Input(SeatEvent::kEnter, wl_fixed_to_double(x),
                                           wl_fixed_to_double(y));
  };
  listener.leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {};
  // Surface coordinates are logical pels, the unit of InputEnding::kRestingPels, so they need no
  // scaling.
  listener.motion = [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    static_cast<LayerDriver*>(data)->Input(SeatEvent::kMotion, wl_fixed_to_double(x),
                                           wl_fixed_to_double(y));
  };
  listener.button = [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    static_cast<LayerDriver*>(data)->Input(state == WL_POINTER_BUTTON_STATE_PRESSED
                                               ? SeatEvent::kButtonPress
                                               : SeatEvent::kButtonRelease);
  };
  // Any turn of the wheel counts, whatever its axis or amount.
  listener.axis = [](void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {
    static_cast<LayerDriver*>(data)->Input(SeatEvent::kAxis);
  };
  return listener;
}
const wl_pointer_listener LayerDriver::kPointerListener = PointerListener();

wl_touch_listener TouchListener() {
  wl_touch_listener listener{};
  // A touch ends the overlay as soon as the finger lands, so lifting and moving need no handling.
  listener.down = [](void* data, wl_touch*, uint32_t, uint32_t, wl_surface*, int32_t, wl_fixed_t,
                     wl_fixed_t) { static_cast<LayerDriver*>(data)->Input(SeatEvent::kTouchDown); };
  listener.up = [](void*, wl_touch*, uint32_t, uint32_t, int32_t) {};
  listener.motion = [](void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t) {};
  listener.frame = [](void*, wl_touch*) {};
  listener.cancel = [](void*, wl_touch*) {};
  return listener;
}
const wl_touch_listener LayerDriver::kTouchListener = TouchListener();

// -- The view.

bool LayerView::Open(wl_output* output) {
  // Sets up the surface without a buffer, as the layer shell demands for the first commit;
  // attaching one before the configure is a protocol error. OnConfigure carries on from there.
  const LayerSpec& spec = driver_.spec();
  surface_ = wl_compositor_create_surface(driver_.compositor());
  layer_ = zwlr_layer_shell_v1_get_layer_surface(
      driver_.shell(), surface_, output,
      spec.overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
      "huewhirl-saver");
  if (layer_ == nullptr) return false;
  zwlr_layer_surface_v1_add_listener(layer_, &kListener, this);
  // Held to all four edges with no size of its own, so the compositor chooses the size. Without
  // opposite edges a size left at zero would be a protocol error.
  zwlr_layer_surface_v1_set_anchor(
      layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // -1 asks to ignore the space that panels reserve, so that the surface covers the whole output
  // and not what they leave free.
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  // 1 gives an overlay the keyboard for as long as it is shown, so that any key reaches it; a
  // background takes no keys.
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, spec.overlay ? 1 : 0);
  if (driver_.viewporter() != nullptr) {
    viewport_ = wp_viewporter_get_viewport(driver_.viewporter(), surface_);
  }
  // The compositor answers with the surface's size.
  wl_surface_commit(surface_);
  wl_display_flush(driver_.display());
  return true;
}

// Unmapped before its subsurface goes (phoc crashes the other way round).
LayerView::~LayerView() {
  // First of all, so that the driver stops using the view while it is being taken apart.
  driver_.Forget();
  // A pause left standing would keep WakeToPresent silent after the view is gone.
  if (reportedPaused_) driver_.Paused(false);
  if (surface_ != nullptr) {
    wl_surface_attach(surface_, nullptr, 0, 0);
    wl_surface_commit(surface_);
  }
  // The presenter holds the parent surface and callbacks into this view, so it goes while both
  // still exist.
  presenter_.reset();
  if (blank_ != nullptr) wl_buffer_destroy(blank_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  // The layer object gives the wl_surface its role and has to be destroyed before it.
  if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  wl_display_flush(driver_.display());
}

void LayerView::OnConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                            uint32_t width, uint32_t height) {
  auto* self = static_cast<LayerView*>(data);
  // Must come before the commit below, which is then taken as the answer to this configure.
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  const bool first = self->blank_ == nullptr;
  const bool resized = static_cast<int>(width) != self->logicalWidth_ ||
                       static_cast<int>(height) != self->logicalHeight_;
  self->logicalWidth_ = static_cast<int>(width);
  self->logicalHeight_ = static_cast<int>(height);
  // Without a picture the surface can never appear, so this ends just as a lost output does.
  if (first && !self->ShowBlank()) return self->driver_.End(LayerEnd::OutputGone);
  // Stretches the one blank pel to the new size. Without a viewport the blank buffer keeps the
  // size of the first configure.
  if (resized && self->viewport_ != nullptr) {
    wp_viewport_set_destination(self->viewport_, self->logicalWidth_, self->logicalHeight_);
  }
  // Needed even when the size stayed the same, since the acknowledgement takes effect with a
  // commit.
  wl_surface_commit(self->surface_);
  if (first) {
    // After the surface's first picture: a subsurface before it is lost on some compositors.
    presenter::WaylandParent on;
    on.display = self->driver_.display();
    on.compositor = self->driver_.compositor();
    on.surface = self->surface_;
    // This callback and the one below capture the bare view; that holds because the view owns the
    // presenter and destroys it in its own destructor.
    on.commitParent = [self] { wl_surface_commit(self->surface_); };
    on.rescaled.output = self->driver_.spec().output;
    // Should the scale come while presenters are still being tried, presenter_ is null: Refit then
    // just stores the placement, and the Refit at the end of OnConfigure passes it on.
    on.rescaled.changed = [self](wayland_scale::Chosen chosen) {
      self->scale120_ = chosen.scale120;
      self->Refit();
    };
    self->presenter_ =
        presenter::TakeFirstThatStarts(presenter::WaylandPresenters(on, self->client_));
  }
  // A configure that changes nothing stops here, so the program gets no needless resize.
  if (resized || first) self->Refit();
}

void LayerView::TakeKeyboardAgain() {
  // Before the first picture there is nothing to renew: Open has already asked for the keyboard,
  // and the first configure is still to be answered.
  if (layer_ == nullptr || blank_ == nullptr) return;
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, 1);
  wl_surface_commit(surface_);
}

void LayerView::OnClosed(void* data, zwlr_layer_surface_v1*) {
  // The compositor took the surface away: its output went.
  static_cast<LayerView*>(data)->driver_.End(LayerEnd::OutputGone);
}

bool LayerView::ShowBlank() {
  // Without a viewport the surface's size is its buffer's: the whole output, once.
  const int width = viewport_ != nullptr ? 1 : logicalWidth_;
  const int height = viewport_ != nullptr ? 1 : logicalHeight_;
  // Four bytes a pel: 4 with a viewport, or 1920 * 1080 * 4 = 8294400 for a whole output of that
  // size.
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  const int fd = memfd_create("huewhirl-blank", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  void* pels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pels == MAP_FAILED) {
    close(fd);
    return false;
  }
  // The buffer's format has alpha, so the top byte is filled to make the colour opaque: 0x000000
  // becomes 0xFF000000.
  const ULONG colour = client_.BlankRgb() | 0xFF000000;
  for (std::size_t i = 0; i < bytes / 4; ++i) static_cast<ULONG*>(pels)[i] = colour;
  // The pels live on in the memory file, which the compositor maps for itself; our mapping was
  // needed just to fill it.
  munmap(pels, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(driver_.shm(), fd, static_cast<int32_t>(bytes));
  blank_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
  // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
  // pool was requested, so both can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  if (viewport_ != nullptr) {
    wp_viewport_set_destination(viewport_, logicalWidth_, logicalHeight_);
  }
  wl_surface_attach(surface_, blank_, 0, 0);
  // Damages the whole surface whatever its size. Nothing shows until OnConfigure commits.
  wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  return true;
}

void LayerView::Refit() {
  placement_.logicalWidth = logicalWidth_;
  placement_.logicalHeight = logicalHeight_;
  placement_.deviceWidth = wayland_scale::DevicePels(logicalWidth_, scale120_);
  placement_.deviceHeight = wayland_scale::DevicePels(logicalHeight_, scale120_);
  // A whole number, rounded up: with a denominator of 120, a scale120_ of 180 gives (180 + 119) /
  // 120 = 2, and 120 gives 1.
  placement_.scale = (scale120_ + wayland_scale::kDenominator - 1) / wayland_scale::kDenominator;
  if (presenter_) presenter_->Fit(placement_);
  // Told even without a presenter, so that the program still learns its size.
  driver_.SizeChanged();
}

void LayerView::Present() {
  // The program may present before the first configure; there is nothing to show it on yet.
  if (!presenter_) return;
  presenter_->Present();
  ReportPaused();
}

// Called after each present and after each round of events, and passes on changes alone. Having no
// presenter counts as not paused.
void LayerView::ReportPaused() {
  const bool paused = presenter_ && presenter_->Paused();
  if (paused == reportedPaused_) return;
  reportedPaused_ = paused;
  driver_.Paused(paused);
}

}  // namespace

// Returns whether the overlay has ended by now, and once that is true it stays so. With the
// pointer first seen at (100, 100), a motion to (103, 102) is 9 + 4 = 13, within 4 * 4 = 16, and
// still rests; (104, 101) is 17 and ends it.
bool InputEndsOverlay(InputEnding& ending, SeatEvent event, double x, double y) {
  switch (event) {
    case SeatEvent::kEnter:
      ending.Entered(x, y);
      return ending.ended();
    case SeatEvent::kMotion:
      return ending.MovedTo(x, y);
    case SeatEvent::kButtonPress:
    case SeatEvent::kAxis:
    case SeatEvent::kKeyPress:
    case SeatEvent::kTouchDown:
      return ending.Pressed();
    // A release ends nothing, since its press may have come before the overlay was there, as with
    // the key that started it.
    case SeatEvent::kButtonRelease:
    case SeatEvent::kKeyRelease:
      break;
  }
  return ending.ended();
}

std::unique_ptr<Driver> MakeLayerDriver(LayerSpec spec) {
  return std::make_unique<LayerDriver>(std::move(spec));
}

}  // namespace platform::driver::layer
