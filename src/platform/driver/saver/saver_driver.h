// The display hack's driver: the program's one frame is a window someone else owns (the screen
// saver daemon's, one given by id, or the root window), or a plain window of its own for trying
// it out. That window's size is the client size; it shows no title, menu or box of the frame's.
//
// Plain Xlib on the main thread: it waits on the X connection and a wake-up. The window services
// close the program on SIGTERM, SIGINT and SIGHUP, as they do on every display.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "driver/connection_watch.h"
#include "driver/driver.h"
#include "driver/saver/fps_overlay.h"
#include "driver/saver/saver_options.h"
#include "driver/unshown_boxes.h"
#include "driver/wake_fd.h"
#include "presenter/picture_memory.h"
#include "presenter/presenter.h"

namespace platform::driver::saver {

class SaverDriver final : public Driver {
 public:
  // Connects to the display and finds (or opens) the window; null, with a one-line reason in
  // *error, when there is no X11 display or no such window.
  static std::unique_ptr<SaverDriver> Open(const SaverOptions& options, std::string* error);
  ~SaverDriver() override;

  LONG Capabilities() override;
  std::unique_ptr<FrameView> CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                         LONG* clientHeight) override;
  // There is nowhere to show a box: it closes at once, unanswered.
  void OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                      const std::string& caption) override;
  void DismissMessageBox(ULONG box) override;
  void WaitForEvents(EventSink& sink) override;
  void Wake() override;

  Window window() const { return window_; }
  // --fps, before the frame is made: every picture shows how many went out a second.
  void ShowFrameRate() { showRate_ = true; }

 private:
  class View;
  SaverDriver(Display* display, Window window, bool own);
  void Handle(const XEvent& event);
  bool Deliver(EventSink& sink);
  void Present(PixelSource& client);
  // The server lost what the window showed.
  void ContentsLost(PixelSource& client);
  // No presenter of the window's list is left: the window is gone, or shared memory failed.
  void NoPresenterLeft();

  WakeFd wake_;
  Display* display_;
  std::unique_ptr<ConnectionWatch> watch_;  // of display_, which goes with the process
  const Window window_;
  const bool own_;  // opened by us, with the window manager's close
  Atom deleteWindow_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool gone_ = false;  // the window was destroyed: never touch it again
  bool ending_ = false;
  bool endReported_ = false;
  bool sizePending_ = false;
  bool presentFailed_ = false;
  presenter::PictureMemoryNote pelsMemory_;  // the client's index surface
  HWND frame_ = NULLHANDLE;
  bool showRate_ = false;
  std::unique_ptr<FpsOverlay> rate_;  // between the client and the presenter, with --fps
  PixelSource* client_ = nullptr;     // what is presented: the client, or the rate over it
  std::unique_ptr<presenter::Presenter> presenter_;
  UnshownBoxes unshownBoxes_;
};

}  // namespace platform::driver::saver
