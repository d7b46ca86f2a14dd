// The narrow interface between the window services and a display driver: one per program
// (gtk for the shipped program, saver for the display hack, headless for tests and tools).
//
// The rules every driver keeps; a new one learns them here, not from the others:
// - Threads: the window services call a driver on the main thread only, except Wake() and
//   WakeToPresent(), which any thread may call. A driver reports what the user did through the
//   EventSink on the main thread and only from inside WaitForEvents.
// - Wake() is a binary semaphore: wake-ups merge, and one that comes before WaitForEvents
//   blocks makes that wait return at once. None is lost, none is counted (driver/wake_fd.h
//   gives one an fd-based driver can wait on beside its connection).
// - A frame's client is shown only at PixelSource::Size(): a picture of the old pels at a new
//   window size would show a figure that is about to change. The client's new size comes with
//   a new picture (Present). Showing goes through a presenter (presenter/presenter.h), which
//   keeps this rule; a driver that shows pels itself keeps it too.
// - A client with no pels (PixelSource::Size() 0 x 0: none yet, or none to be had at its size)
//   is shown blank, never as an old picture. Memory that runs out for a new size is said once
//   on stderr for that size (ClientPelsFailed, presenter/picture_memory.h), never an abort.
// - A frame whose state the user can change reports it (FrameStateChanged) as the user last
//   asked for it, so that the system menu greys what does not apply.
// - A frame window that goes away (destroyed by someone else, closed by its window manager)
//   reports MenuChosen(frame, SC_CLOSE), once: the program ends the way it always does.
// - A message box that cannot be shown is closed, unanswered (MBID_OK), from inside the next
//   WaitForEvents, never from inside OpenMessageBox (driver/unshown_boxes.h).
// - A display that goes away under the running program ends the process at once with
//   kDisplayLostResult (3) and one line naming the display (driver/display_lost.h).
// - The driver's own files live in driver/<name>/; it uses only this header, the shared
//   helpers beside it (frame_commands.h, display_lost.h and its Xlib hook xlib_display_lost.h,
//   connection_watch.h with fatal_signals.h, wake_fd.h, unshown_boxes.h, input_ending.h,
//   wayland_output_names.h) and the presenters' interfaces (presenter/presenter.h,
//   presenter/picture_memory.h, presenter/pel_expansion.h, the list for its display system
//   presenter/choice/<system>_choice.h and the one walk down it presenter/choice/presenter_list.h,
//   and presenter/<kind>/<kind>_presenter.h), and the kernel's one service for drivers,
//   kernel/event_wait.h (the wait WaitForEvents blocks in, which a driver on a cooperative kernel
//   must use), never the window, graphics or kernel services otherwise, another driver, or a
//   presenter's insides (scripts/deps-graph checks this). Its program installs it
//   (InstallDriver) in its main(), under src/programs/.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/frame_commands.h"
#include "platform/types.h"

namespace platform::driver {

// One picture of a client as the window layer hands it to a presenter, what a presenter needs
// and no more: valid only inside the call that lends it.
struct Pels {
  const BYTE* indices = nullptr;  // top row first
  LONG width = 0;
  LONG height = 0;
  std::size_t stride = 0;                           // bytes from a row to the next
  const std::array<ULONG, 256>* palette = nullptr;  // the colours the indices show, 0x00RRGGBB
  ULONG paletteVersion = 0;                         // changes whenever the palette does
  ULONG indicesVersion = 0;  // changes whenever the indices do (a pass drew, an erasure, a resize)
};

// What a lender calls with the pels: a reference to the caller's callable, never a copy of it,
// so that lending allocates nothing (a picture at a size whose memory runs out must not fail).
// Lives only as long as the call it is passed to.
class PelsReader {
 public:
  template <class Function,
            class = std::enable_if_t<!std::is_same_v<std::decay_t<Function>, PelsReader>>>
  PelsReader(Function&& function)  // NOLINT: made from any callable, as a std::function is
      : object_(const_cast<void*>(static_cast<const void*>(&function))),
        call_([](void* object, const Pels& pels) {
          (*static_cast<std::remove_reference_t<Function>*>(object))(pels);
        }) {}
  void operator()(const Pels& pels) const { call_(object_, pels); }

 private:
  void* object_;
  void (*call_)(void* object, const Pels& pels);
};

// What a driver and its presenters may ask of the client a frame shows. Main thread only.
class PixelSource {
 public:
  // The client's size in device pels.
  virtual SIZEL Size() const = 0;
  // What pels the client has not drawn show, 0x00RRGGBB.
  virtual ULONG BlankRgb() const = 0;
  // Calls show with the client's pels, no pass drawing them meanwhile. False, calling nothing,
  // while a drawing pass writes them: its end presents again.
  virtual bool Lend(PelsReader show) const = 0;

 protected:
  ~PixelSource() = default;
};

// The in-memory driver's side (driver/headless, for tests and tools that keep pictures): what it
// reads of a client beyond a presenter's hand-off.
class KeptClient {
 public:
  // Palette animations the client's colours have had so far.
  virtual ULONG Animations() const = 0;

 protected:
  ~KeptClient() = default;
};

struct MenuEntry {
  USHORT id;
  bool separator;
  std::string text;
  bool disabled = false;  // shown greyed, and cannot be chosen
};

// How a frame is shown, as far as its system menu's items apply.
struct FrameState {
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
};

class EventSink {
 public:
  // The client area now has this size in device pels.
  virtual void ClientResized(HWND frame, LONG width, LONG height) = 0;
  // The user chose a system-menu item (the frame's own commands included, SC_CLOSE for the
  // close button).
  virtual void MenuChosen(HWND frame, USHORT id) = 0;
  virtual void MessageBoxClosed(ULONG box, ULONG result) = 0;
  // The display's colours changed under the program (another program took palette entries).
  virtual void DisplayColorsChanged() = 0;
  // The system menu's items, for a driver that shows them.
  virtual std::vector<MenuEntry> SystemMenu(HWND frame) = 0;
  // The frame is now shown so (the window manager said, or the user asked and it is on its way).
  virtual void FrameStateChanged(HWND frame, FrameState state) = 0;

 protected:
  ~EventSink() = default;
};

// The driver's side of one frame window.
class FrameView {
 public:
  // Closes the window.
  virtual ~FrameView() = default;
  // Shows the client's current pels (PixelSource::Lend) as soon as the toolkit can, at the
  // client's size; a call while the window's size is not the client's yet shows nothing.
  virtual void Present() = 0;
  // SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_MOVE or SC_SIZE.
  virtual void FrameCommand(USHORT command) = 0;
  // Memory for the client's pels at this size could not be had: it has none until the next
  // size. A driver that has a place for it says so.
  virtual void ClientPelsFailed(LONG /*width*/, LONG /*height*/) {}
};

struct FrameSpec {
  HWND frame;
  std::string title;
  ULONG createFlags;
  PixelSource* client;     // outlives the FrameView
  const KeptClient* kept;  // the same client, for the in-memory driver
};

class Driver {
 public:
  virtual ~Driver() = default;
  // The additional-graphics capability word (CAPS_PALETTE_MANAGER or 0).
  virtual LONG Capabilities() = 0;
  // Opens the toolkit window; the driver places and sizes it. *clientWidth and *clientHeight
  // receive the client's first size, or 0 when the driver reports it later.
  virtual std::unique_ptr<FrameView> CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                                 LONG* clientHeight) = 0;
  // Opens a modal box with an OK button and returns at once; the sink hears when it closes.
  virtual void OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                              const std::string& caption) = 0;
  // Takes an open box away without an answer (the program is quitting).
  virtual void DismissMessageBox(ULONG box) = 0;
  // Blocks until the user did something or Wake() was called, and reports it to the sink. It
  // may return having reported nothing (a wake-up); it returns at once when something it has
  // not reported yet is pending (a box that could not be shown, a size, a close).
  virtual void WaitForEvents(EventSink& sink) = 0;
  // Any thread: makes the current WaitForEvents, or the next one, return soon.
  virtual void Wake() = 0;
  // Any thread: a client's colours changed and want presenting. A driver that knows none of its
  // frames can be seen may let the main thread sleep on; a frame shown again then presents the
  // client's current colours by itself.
  virtual void WakeToPresent() { Wake(); }
};

// The driver the window services use; a host installs one before the program starts.
void InstallDriver(std::unique_ptr<Driver> driver);
Driver* InstalledDriver();

}  // namespace platform::driver
