// Presenting on X11 without a toolkit's paint cycle: the client's colours are expanded into a
// shared-memory image and put straight onto an X window. The GTK frame uses it for its drawing
// area's own X window (skipping the per-frame double buffer, the cairo context and the frame
// clock, which together cost as much CPU as the expansion itself); the display hack uses it for
// a window someone else owns.
//
// Plain Xlib, main thread only. X errors about the window (it may be destroyed under us) go to
// whatever error handler the process has installed; only the attach of the shared memory is
// checked here.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "driver/driver.h"
#include "driver/picture_memory.h"

namespace platform::driver::x11 {

class X11Presenter {
 public:
  // Null when the server has no shared-memory extension.
  static std::unique_ptr<X11Presenter> Create(Display* display, Window window);
  // Whether a window with these attributes can show the client's pels: one that can be drawn in,
  // 24 or 32 bits deep, taking 0x00RRGGBB words.
  static bool Shows(const XWindowAttributes& attributes);
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // Shows the client at width x height device pixels. False when it could not (the window's
  // visual does not take 0x00RRGGBB words, or the server cannot attach shared memory); the
  // caller then shows it some other way or not at all. The image is reused while it is large
  // enough. When memory for an image of that size cannot be had, or the client has no pels, the
  // window shows the client's blank colour instead (memory is said once a size on stderr, and
  // tried again at the next size).
  bool Present(PixelSource& client, int width, int height);
  // Puts the last picture up again (the server lost the window's contents) without expanding;
  // false when there is none at width x height.
  bool Repeat(int width, int height);

 private:
  struct Image;
  enum class Fitting { kFits, kNoMemory, kCannot };
  X11Presenter(Display* display, Window window);
  Fitting Fit(int width, int height);
  void Put(int width, int height);
  // Fills width x height with one colour, which needs no image.
  void Blank(ULONG rgb, int width, int height);

  Display* display_;
  Window window_;
  unsigned long alpha_ = 0;  // what makes a pel opaque in the window's visual
  std::unique_ptr<Image> image_;
  int shownWidth_ = 0;  // the last picture's size, 0 when the image holds none
  int shownHeight_ = 0;
  GC blankGc_ = nullptr;
  ULONG blankRgb_ = 0;
  int blankWidth_ = 0;  // the size last blanked, 0 when a picture came since
  int blankHeight_ = 0;
  PictureMemoryNote memory_;
};

}  // namespace platform::driver::x11
