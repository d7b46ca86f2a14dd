#include "driver/saver/saver_driver.h"

#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/message_line.h"
#include "driver/xlib_display_lost.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "presenter/choice/x11_choice.h"
#include "presenter/x11/x11_presenter.h"

namespace platform::driver::saver {
namespace {

// The size of the window of its own, before a window manager says otherwise.
constexpr unsigned kOwnWidth = 640;
constexpr unsigned kOwnHeight = 480;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Hex(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

// The window may go at any moment, and with it every request about it: those errors are
// expected, and a display hack prints nothing for them.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

Window OpenOwnWindow(Display* display, Atom* deleteWindow) {
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kOwnWidth, kOwnHeight, 0,
                          BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, window, "huewhirl-saver");
  XClassHint hint{const_cast<char*>("huewhirl-saver"), const_cast<char*>("Huewhirl")};
  XSetClassHint(display, window, &hint);
  *deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, deleteWindow, 1);
  return window;
}

// The display --display names, else DISPLAY's; its name in *x11. Null with the reason in *error.
Display* OpenDisplay(const SaverOptions& options, std::string* x11, std::string* error) {
  // --display wins over DISPLAY, as with every X client.
  *x11 = options.display.empty() ? Env("DISPLAY") : options.display;
  if (x11->empty()) {
    const std::string wayland = Env("WAYLAND_DISPLAY");
    *error = wayland.empty() ? "no display: DISPLAY is not set"
                             : "runs on X11 only, and this session has Wayland alone "
                               "(WAYLAND_DISPLAY=" +
                                   Quote(wayland) + ", no DISPLAY)";
    return nullptr;
  }
  EndOnXlibConnectionLossBeforeOpening(x11->c_str());
  Display* display = XOpenDisplay(x11->c_str());
  if (display == nullptr) {
    *error = std::string("cannot open the display ") + (options.display.empty() ? "DISPLAY=" : "") +
             Quote(*x11);
  }
  return display;
}

// Why the figure cannot be shown in a window of these attributes, or null when it can.
const char* Unusable(Display* display, const XWindowAttributes& attributes) {
  if (attributes.c_class == InputOnly) return "is input-only";
  if (!presenter::X11WindowTakesPels(attributes)) return "has no 24-bit true-colour visual";
  if (!presenter::X11HasSharedMemory(display)) {
    return "is on an X server without shared memory (MIT-SHM)";
  }
  return nullptr;
}

}  // namespace

class SaverDriver::View final : public FrameView {
 public:
  View(SaverDriver& driver, PixelSource& client) : driver_(driver), client_(client) {}
  ~View() override {
    driver_.frame_ = NULLHANDLE;
    driver_.client_ = nullptr;
    driver_.presenter_.reset();
    driver_.rate_.reset();
  }
  void Present() override { driver_.Present(client_); }
  // The window is someone else's to move, size or minimize.
  void FrameCommand(USHORT) override {}
  void ClientPelsFailed(LONG width, LONG height) override {
    driver_.pelsMemory_.Failed(width, height, std::strerror(ENOMEM));
  }

 private:
  SaverDriver& driver_;
  PixelSource& client_;
};

std::unique_ptr<SaverDriver> SaverDriver::Open(const SaverOptions& options, std::string* error) {
  WindowChoice choice;
  if (!ChooseWindow(options, std::getenv("XSCREENSAVER_WINDOW"), &choice, error)) return nullptr;
  std::string x11;
  Display* display = OpenDisplay(options, &x11, error);
  if (display == nullptr) return nullptr;
  XSetErrorHandler(IgnoreError);
  std::unique_ptr<ConnectionWatch> watch = EndOnXlibConnectionLoss(display);

  Window window = choice.id;
  Atom deleteWindow = 0;
  const char* named = choice.source == WindowSource::Daemon ? " (XSCREENSAVER_WINDOW)" : "";
  if (choice.source == WindowSource::Root) window = DefaultRootWindow(display);
  if (choice.source == WindowSource::Own) window = OpenOwnWindow(display, &deleteWindow);
  // Listen first, then read the size, so that no change can fall between the two.
  XSelectInput(display, window, StructureNotifyMask | ExposureMask);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    *error = "no window " + Hex(window) + named + " on the display " + Quote(x11);
  } else if (const char* unusable = Unusable(display, attributes)) {
    // Refused now, in one line, rather than a window that stays dark.
    *error = "cannot show the figure in window " + Hex(window) + named + ": it " + unusable;
  } else {
    std::unique_ptr<SaverDriver> self(new SaverDriver(display, window, deleteWindow != 0));
    self->watch_ = std::move(watch);
    self->deleteWindow_ = deleteWindow;
    self->width_ = attributes.width;
    self->height_ = attributes.height;
    if (self->own_) XMapWindow(display, window);
    XFlush(display);
    return self;
  }
  watch.reset();
  XCloseDisplay(display);
  return nullptr;
}

SaverDriver::SaverDriver(Display* display, Window window, bool own)
    : display_(display), window_(window), own_(own) {}

// The connection goes with the process: other threads may still wake us until the very end.
SaverDriver::~SaverDriver() = default;

LONG SaverDriver::Capabilities() {
  // Palette animation is emulated on every true-colour window we can show.
  return CAPS_PALETTE_MANAGER;
}

std::unique_ptr<FrameView> SaverDriver::CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                                    LONG* clientHeight) {
  frame_ = spec.frame;
  client_ = spec.client;
  if (showRate_) {
    rate_ = std::make_unique<FpsOverlay>(*spec.client);
    client_ = rate_.get();
  }
  sizePending_ = false;
  *clientWidth = width_;
  *clientHeight = height_;
  return std::make_unique<View>(*this, *client_);
}

void SaverDriver::OpenMessageBox(ULONG box, HWND, const std::string&, const std::string&) {
  unshownBoxes_.Add(box);
}

void SaverDriver::DismissMessageBox(ULONG) {}

void SaverDriver::WaitForEvents(EventSink& sink) {
  if (Deliver(sink)) return;
  // Events Xlib has read already do not show on the socket.
  if (XEventsQueued(display_, QueuedAfterFlush) == 0) {
    pollfd fds[] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    poll(fds, 2, -1);
  }
  wake_.Drain();
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Handle(event);
  }
  Deliver(sink);
}

void SaverDriver::Wake() {
  wake_.Wake();
}

void SaverDriver::Handle(const XEvent& event) {
  if (event.xany.window != window_) return;
  switch (event.type) {
    case ConfigureNotify:
      if (event.xconfigure.width != width_ || event.xconfigure.height != height_) {
        width_ = event.xconfigure.width;
        height_ = event.xconfigure.height;
        sizePending_ = true;
        if (presenter_) presenter_->Fit({0, 0, width_, height_, 1});
      }
      break;
    case Expose:
      if (event.xexpose.count != 0 || client_ == nullptr || gone_) break;
      ContentsLost(*client_);
      break;
    case DestroyNotify:
      gone_ = true;
      ending_ = true;
      break;
    case ClientMessage:
      if (own_ && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) ending_ = true;
      break;
    default:
      break;
  }
}

bool SaverDriver::Deliver(EventSink& sink) {
  bool delivered = unshownBoxes_.Deliver(sink);
  if (frame_ == NULLHANDLE) return delivered;
  if (sizePending_ && !gone_) {
    sizePending_ = false;
    pelsMemory_.Fitted();  // a new size: a failure at it is news
    sink.ClientResized(frame_, width_, height_);
    delivered = true;
  }
  if (ending_ && !endReported_) {
    // As if the user chose Close: the program ends the way it always does.
    endReported_ = true;
    sink.MenuChosen(frame_, SC_CLOSE);
    delivered = true;
  }
  return delivered;
}

void SaverDriver::Present(PixelSource& client) {
  if (gone_ || presentFailed_) return;
  if (!presenter_) {
    presenter_ = presenter::TakeFirstThatStarts(presenter::X11Presenters(display_, window_, client),
                                                [this] { NoPresenterLeft(); });
    presenter_->Fit({0, 0, width_, height_, 1});
  }
  presenter_->Present();
}

void SaverDriver::ContentsLost(PixelSource& client) {
  // The last picture again, when it still fits, else a fresh one.
  if (!presenter_) return Present(client);
  presenter_->ContentsLost();
}

// Called from inside a call into the presenter, which stays until the window's frame goes.
void SaverDriver::NoPresenterLeft() {
  // A window destroyed under us fails the same way: that is the end, not a fault.
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) {
    gone_ = true;
    ending_ = true;
    return;
  }
  // Checked when the hack started: only the shared memory itself can fail now.
  presentFailed_ = true;
  WriteMessageLine("cannot show the figure in window " + Hex(window_) + ": shared memory failed");
}

}  // namespace platform::driver::saver
