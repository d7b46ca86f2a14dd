// What a frame needs of whatever puts its client's pels on the screen. A driver takes the first
// presenter of its display system's list that starts (presenter/choice/presenter_list.h walks
// it, presenter/choice/<system>_choice.h lists them, each presenter/<kind>/<kind>_presenter.h
// makes one) and talks to it through this interface only; it never sees how a presenter keeps
// its memory or meets its server.
//
// What every presenter keeps, and what it may assume of its caller:
// - One thread calls it, always the same: the driver's main thread, the one that dispatches the
//   display connection's events (a presenter's listeners run there too). Any other thread asks
//   for a picture through Driver::WakeToPresent, never here.
// - It shows the client only at PixelSource::Size(). A picture asked for while the client's
//   size and the fitted size differ is dropped: the client's new size comes with a new picture.
//   A client with no pels at all (none yet, or none could be had at its size) is shown as its
//   blank colour, or nothing, at the fitted size, never as an old picture.
// - Memory for a picture of a new size may not be there: the presenter then shows no picture at
//   that size, says so once on stderr (PictureMemoryNote), and tries again at the next size; it
//   does not fail for it.
//   (The toolkit's presenter must paint whenever the toolkit asks: it paints the area's size, what
//   lies beyond the client in the client's blank colour.)
// - PixelSource::Lend hands it the client's pels (indices, size, stride, palette and the
//   versions of both), and may refuse (a pass is drawing): the presenter shows nothing new then,
//   and the pass's end asks again. It borrows them once a picture it shows (PelExpansion for one
//   that writes colours; one that looks the indices up itself uploads them when their version
//   moved): what wraps the client (the display hack's frame rate) counts those as pictures.
// - Whether the client can be seen is the frame's to decide (SetHidden); a presenter that is
//   told it cannot be seen makes no pictures until it can, then makes one at once.
// - Destroying it releases everything it holds on the display (memory, server objects); the
//   window it shows in stays the driver's.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "driver/driver.h"

namespace platform::presenter {

using driver::PixelSource;

// What a maker tells the choice (presenter/choice/presenter_list.h) of the presenter it was asked
// for: made, or why not.
struct Attempt {
  enum class Outcome {
    kMade,      // a presenter on the window
    kSoftware,  // none: it would render in software here, and software was not asked for
    kFailed,    // none: what it needs is not there (an extension, EGL, a config or surface)
  };
  bool takeSoftware = false;  // told: a software renderer will do (it was asked for by name)
  Outcome outcome = Outcome::kFailed;
  std::string detail;     // made: what it runs on, where that is news (GL_RENDERER); else why not
  bool software = false;  // made on a software rasterizer
  bool hardware = false;  // failed on a renderer known to be hardware: worth saying
};

// Where the client lies in its window: its corner in logical pels (where a presenter places a
// surface of its own on the parent's), its size in device pels (the pictures'), and the logical
// size those cover (for a presenter that shows them through a viewport).
struct Placement {
  int logicalX = 0;
  int logicalY = 0;
  int deviceWidth = 0;
  int deviceHeight = 0;
  int scale = 1;  // device pels a logical one, where that is a whole number
  int logicalWidth = 0;
  int logicalHeight = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // The client's place and size from now on.
  virtual void Fit(const Placement& placement) = 0;
  // The client has a new picture.
  virtual void Present() = 0;
  // The server lost what the window showed: the last picture again, or a new one. True when
  // the presenter covers the area itself; false when the toolkit's paint cycle must draw it.
  virtual bool ContentsLost() = 0;
  // What the frame knows of its window now: nothing of it can be seen (true), or some can.
  // Called at every word the window manager sends, even one that changes nothing.
  virtual void SetHidden(bool hidden) = 0;
  // True while it makes no pictures because it was told the client cannot be seen, or because
  // its server shows nothing of it (a compositor that sends no frame callbacks): the driver need
  // not wake its thread for new colours then. It may change by itself: the driver asks again
  // after a picture and after the events it dispatched.
  virtual bool Paused() const = 0;

  // Who took the presenter hears here, once, that it found it cannot show this window any more
  // (its visual, its shared memory, the GL context lost). The presenter says so where it finds
  // it, from inside any of the calls above or from a listener of its own, and then makes no
  // more pictures; the hearer must not destroy it before that call returns.
  using FailureHearing = std::function<void(const std::string& why)>;
  void HearFailure(FailureHearing hearing) { hearing_ = std::move(hearing); }

 protected:
  void Fail(const std::string& why) {
    if (failureSaid_) return;
    failureSaid_ = true;
    if (hearing_) hearing_(why);
  }

 private:
  FailureHearing hearing_;
  bool failureSaid_ = false;
};

}  // namespace platform::presenter
