#include "presenter/x11/x11_presenter.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "presenter/pel_expansion.h"
#include "presenter/picture_memory.h"
#include "presenter/x11/image_reuse.h"

namespace platform::presenter {
namespace {

// Catches the errors of the requests made while it lives: Xlib's handler is process-wide, so
// the one that was installed (the toolkit's, or the hack's) is put back afterwards.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    failed_ = false;
    previous_ = XSetErrorHandler(Record);
  }
  ~ErrorTrap() { XSetErrorHandler(previous_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Whether any request since the trap was set failed.
  bool Failed() {
    XSync(display_, False);
    return failed_;
  }

 private:
  static int Record(Display*, XErrorEvent*) {
    failed_ = true;
    return 0;
  }
  static inline bool failed_ = false;  // main thread only, like every Xlib call here
  Display* display_;
  XErrorHandler previous_;
};

struct Image {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  GC gc = nullptr;
  // The request that put it last, 0 for none: the server may read it until it has done that one.
  unsigned long putRequest = 0;

  // Whether the server may still be reading the segment. Its completion event, read by whoever
  // reads the connection (the toolkit drops it), moves Xlib's count of requests done past the
  // put's: no round trip is needed to know.
  bool Busy() const {
    if (putRequest == 0) return false;
    if (Done()) return false;
    XEventsQueued(display, QueuedAfterReading);  // what arrived and nobody read yet
    return !Done();
  }
  bool Done() const {
    return static_cast<long>(LastKnownRequestProcessed(display) - putRequest) >= 0;
  }

  ~Image() {
    if (image != nullptr) {
      XShmDetach(display, &segment);
      XSync(display, False);
      XDestroyImage(image);
      shmdt(segment.shmaddr);
    }
    if (gc != nullptr) XFreeGC(display, gc);
  }
};

enum class Fitting { kFits, kNoMemory, kCannot };

// Lets go of an image whose pels no segment the server attached backs, errno kept.
void DropUnshared(Image& image) {
  const int error = errno;
  image.image->data = nullptr;
  XDestroyImage(image.image);
  image.image = nullptr;
  errno = error;
}

// Backs the image's pels with a shared segment of bytes that the server attaches; else drops the
// image, errno saying why.
Fitting ShareSegment(Image& image, std::size_t bytes) {
  image.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (image.segment.shmid < 0) {
    DropUnshared(image);
    return Fitting::kNoMemory;  // beyond the system's limits for one segment, or all taken
  }
  image.segment.shmaddr = image.image->data =
      static_cast<char*>(shmat(image.segment.shmid, nullptr, 0));
  const int attachError = errno;
  image.segment.readOnly = True;
  const bool mapped = image.segment.shmaddr != reinterpret_cast<char*>(-1);
  bool attached = false;
  if (mapped) {
    ErrorTrap trap(image.display);
    XShmAttach(image.display, &image.segment);
    attached = !trap.Failed();
  }
  // Marked for removal now, so that it goes away with the last detach, however we end.
  shmctl(image.segment.shmid, IPC_RMID, nullptr);
  if (attached) return Fitting::kFits;
  if (mapped) shmdt(image.segment.shmaddr);
  DropUnshared(image);
  // Our address space full is a matter of size; a server that cannot attach it is not.
  errno = attachError;
  return mapped ? Fitting::kCannot : Fitting::kNoMemory;
}

class X11Presenter final : public Presenter {
 public:
  X11Presenter(Display* display, Window window, PixelSource& client)
      : display_(display), window_(window), client_(client) {}
  ~X11Presenter() override {
    if (blankGc_ != nullptr) XFreeGC(display_, blankGc_);
  }
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  void Fit(const Placement& placement) override {
    if (placement.deviceWidth != width_ || placement.deviceHeight != height_) blank_ = false;
    width_ = placement.deviceWidth;
    height_ = placement.deviceHeight;
  }

  void Present() override {
    // Hidden, the ticks may not even reach here: whatever the window showed is old by the time
    // it is seen again.
    if (hidden_) {
      missed_ = true;
      return;
    }
    missed_ = false;
    Draw();
  }

  bool ContentsLost() override {
    // The last picture again, when it still fits; after a resize the client's next picture
    // comes by itself. An exposed window can be seen, whatever its state says yet: after
    // pictures were missed it gets a new one, not the one from before it was hidden.
    if (!SizeTaken() && !Pelless()) return true;
    const bool blank = blank_;
    blank_ = false;  // lost with the rest
    if (missed_ || blank || !Repeat()) {
      missed_ = false;
      Draw();
    }
    return true;
  }

  void SetHidden(bool hidden) override {
    hidden_ = hidden;
    if (hidden) missed_ = true;
  }

  bool Paused() const override { return hidden_; }

 private:
  // False while the client has not taken the fitted size yet: a picture of the old pels at the
  // new size would show a figure that is about to change.
  bool SizeTaken() const {
    const SIZEL size = client_.Size();
    return size.cx == width_ && size.cy == height_;
  }
  // Whether the client has no pels at all: none yet, or none could be had at its size.
  bool Pelless() const {
    const SIZEL size = client_.Size();
    return size.cx <= 0 || size.cy <= 0;
  }
  void Draw();
  // The image to write the next picture into, in *index.
  Fitting FitImage(int* index);
  Fitting MakeImage(std::unique_ptr<Image>& slot);
  bool Repeat();
  void Put(int index);
  // Fills the window with the client's blank colour, which needs no image.
  void Blank();

  Display* display_;
  Window window_;
  PixelSource& client_;
  int width_ = 0;  // the client's, device pels
  int height_ = 0;
  unsigned long alpha_ = 0;  // what makes a pel opaque in the window's visual
  // The second only once the server was still reading the first when a picture was due.
  std::array<std::unique_ptr<Image>, 2> images_;
  int last_ = 0;        // the image put last
  int shownWidth_ = 0;  // the last picture's size, 0 when that image holds none
  int shownHeight_ = 0;
  bool hidden_ = false;
  bool missed_ = false;  // a picture was asked for, or the window hidden, since the last one
  GC blankGc_ = nullptr;
  bool blank_ = false;  // the window shows the blank at width_ x height_
  PictureMemoryNote memory_;
  PelExpansion expansion_;
};

}  // namespace

bool X11WindowTakesPels(const XWindowAttributes& attributes) {
  // The expansion writes 0x00RRGGBB words: the window's visual must take exactly those.
  const Visual* visual = attributes.visual;
  return attributes.c_class == InputOutput && (attributes.depth == 24 || attributes.depth == 32) &&
         visual != nullptr && visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
         visual->blue_mask == 0x0000FF;
}

bool X11HasSharedMemory(Display* display) {
  return display != nullptr && XShmQueryExtension(display);
}

std::unique_ptr<Presenter> MakeX11Presenter(Display* display, Window window, PixelSource& client) {
  if (window == 0 || !X11HasSharedMemory(display)) return nullptr;
  return std::make_unique<X11Presenter>(display, window, client);
}

namespace {

void X11Presenter::Draw() {
  if (width_ <= 0 || height_ <= 0) return;
  if (Pelless()) {
    Blank();  // no pels to show, none yet or none to be had at the client's size
    return;
  }
  if (!SizeTaken()) return;
  if (memory_.FailedAt(width_, height_)) {
    Blank();  // the next size tries again
    return;
  }
  int index = 0;
  switch (FitImage(&index)) {
    case Fitting::kFits:
      break;
    case Fitting::kNoMemory:
      memory_.Failed(width_, height_, std::strerror(errno));
      Blank();
      return;
    case Fitting::kCannot:
      Fail("the window takes no shared-memory image of the client's pels");
      return;
  }
  memory_.Fitted();
  XImage* image = images_[index]->image;
  if (!expansion_.Expand(client_, reinterpret_cast<ULONG*>(image->data), image->bytes_per_line,
                         width_, height_, static_cast<ULONG>(alpha_))) {
    return;  // a pass is drawing; its end presents again
  }
  Put(index);
}

Fitting X11Presenter::FitImage(int* index) {
  for (int i = 0; i < 2; ++i) {
    auto& slot = images_[i];
    if (slot && !x11::ImageServes(slot->image->width, slot->image->height, width_, height_)) {
      slot.reset();
      if (i == last_) shownWidth_ = shownHeight_ = 0;
    }
  }
  const int last = last_, other = 1 - last_;
  auto state = [this](int i) {
    return x11::ImageState{images_[i] != nullptr, images_[i] && images_[i]->Busy()};
  };
  switch (x11::ChooseImage(state(last), state(other))) {
    case x11::NextImage::kLast:
      *index = last;
      return Fitting::kFits;
    case x11::NextImage::kOther:
      *index = other;
      return Fitting::kFits;
    case x11::NextImage::kMakeLast:
      *index = last;
      return MakeImage(images_[last]);
    case x11::NextImage::kMakeOther:
      if (const Fitting made = MakeImage(images_[other]); made != Fitting::kNoMemory) {
        *index = other;
        return made;
      }
      break;  // without memory for a second, the first serves alone
    case x11::NextImage::kWaitForServer:
      break;
  }
  XSync(display_, False);
  *index = images_[other] ? other : last;
  return Fitting::kFits;
}

Fitting X11Presenter::MakeImage(std::unique_ptr<Image>& slot) {
  const int width = width_, height = height_;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) return Fitting::kCannot;
  if (!X11WindowTakesPels(attributes)) return Fitting::kCannot;
  const int depth = attributes.depth;
  // A 32-bit visual (a composited desktop) reads the top byte as opacity, which must be full.
  alpha_ = depth == 32 ? 0xFF000000 : 0;
  auto image = std::unique_ptr<Image>(new (std::nothrow) Image);
  if (!image) return Fitting::kNoMemory;
  image->display = display_;
  errno = ENOMEM;  // all Xlib can lack here
  image->image = XShmCreateImage(display_, attributes.visual, depth, ZPixmap, nullptr,
                                 &image->segment, width, height);
  if (image->image == nullptr) return Fitting::kNoMemory;
  if (image->image->bits_per_pixel != 32 || image->image->byte_order != LSBFirst) {
    DropUnshared(*image);
    return Fitting::kCannot;
  }
  const std::size_t bytes = static_cast<std::size_t>(image->image->bytes_per_line) * height;
  if (const Fitting shared = ShareSegment(*image, bytes); shared != Fitting::kFits) return shared;
  image->gc = XCreateGC(display_, window_, 0, nullptr);
  slot = std::move(image);
  return Fitting::kFits;
}

bool X11Presenter::Repeat() {
  if (!images_[last_] || width_ != shownWidth_ || height_ != shownHeight_) return false;
  Put(last_);  // the server only reads it, however busy it is
  return true;
}

void X11Presenter::Put(int index) {
  Image& image = *images_[index];
  image.putRequest = NextRequest(display_);
  // With its completion event, so that the next picture knows without a round trip whether the
  // server is done reading this image.
  XShmPutImage(display_, window_, image.gc, image.image, 0, 0, 0, 0, width_, height_, True);
  XFlush(display_);
  last_ = index;
  shownWidth_ = width_;
  shownHeight_ = height_;
  blank_ = false;
}

void X11Presenter::Blank() {
  if (blank_) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes) || !X11WindowTakesPels(attributes)) {
    return;
  }
  if (blankGc_ == nullptr) blankGc_ = XCreateGC(display_, window_, 0, nullptr);
  if (blankGc_ == nullptr) return;
  // A 32-bit visual reads the top byte as opacity.
  XSetForeground(display_, blankGc_,
                 client_.BlankRgb() | (attributes.depth == 32 ? 0xFF000000ul : 0));
  XFillRectangle(display_, window_, blankGc_, 0, 0, static_cast<unsigned>(width_),
                 static_cast<unsigned>(height_));
  XFlush(display_);
  blank_ = true;
  shownWidth_ = shownHeight_ = 0;
}

}  // namespace
}  // namespace platform::presenter
