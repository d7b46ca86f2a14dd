#include "driver/x11/x11_presenter.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace platform::driver::x11 {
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

}  // namespace

struct X11Presenter::Image {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  GC gc = nullptr;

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

bool X11Presenter::Shows(const XWindowAttributes& attributes) {
  // The expansion writes 0x00RRGGBB words: the window's visual must take exactly those.
  const Visual* visual = attributes.visual;
  return attributes.c_class == InputOutput && (attributes.depth == 24 || attributes.depth == 32) &&
         visual != nullptr && visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
         visual->blue_mask == 0x0000FF;
}

std::unique_ptr<X11Presenter> X11Presenter::Create(Display* display, Window window) {
  if (display == nullptr || window == 0 || !XShmQueryExtension(display)) return nullptr;
  return std::unique_ptr<X11Presenter>(new X11Presenter(display, window));
}

X11Presenter::X11Presenter(Display* display, Window window) : display_(display), window_(window) {}

X11Presenter::~X11Presenter() {
  if (blankGc_ != nullptr) XFreeGC(display_, blankGc_);
}

// The image is made for at least width x height; a smaller client uses its top-left part, so
// that shrinking (and growing back) reuses the memory the server has already attached. It is made
// anew only to grow, or when it would be more than four times the client's area.
X11Presenter::Fitting X11Presenter::Fit(int width, int height) {
  if (image_) {
    const XImage* current = image_->image;
    const long area = static_cast<long>(current->width) * current->height;
    if (current->width >= width && current->height >= height && area <= 4L * width * height) {
      return Fitting::kFits;
    }
  }
  shownWidth_ = shownHeight_ = 0;
  image_.reset();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) return Fitting::kCannot;
  if (!Shows(attributes)) return Fitting::kCannot;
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
    XDestroyImage(image->image);
    image->image = nullptr;
    return Fitting::kCannot;
  }
  const std::size_t bytes = static_cast<std::size_t>(image->image->bytes_per_line) * height;
  image->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (image->segment.shmid < 0) {
    const int error = errno;
    XDestroyImage(image->image);
    image->image = nullptr;
    errno = error;
    return Fitting::kNoMemory;  // beyond the system's limits for one segment, or all taken
  }
  image->segment.shmaddr = image->image->data =
      static_cast<char*>(shmat(image->segment.shmid, nullptr, 0));
  const int attachError = errno;
  image->segment.readOnly = True;
  const bool mapped = image->segment.shmaddr != reinterpret_cast<char*>(-1);
  bool attached = false;
  if (mapped) {
    ErrorTrap trap(display_);
    XShmAttach(display_, &image->segment);
    attached = !trap.Failed();
  }
  // Marked for removal now, so that it goes away with the last detach, however we end.
  shmctl(image->segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (mapped) shmdt(image->segment.shmaddr);
    image->image->data = nullptr;
    XDestroyImage(image->image);
    image->image = nullptr;
    // Our address space full is a matter of size; a server that cannot attach it is not.
    errno = attachError;
    return mapped ? Fitting::kCannot : Fitting::kNoMemory;
  }
  image->gc = XCreateGC(display_, window_, 0, nullptr);
  image_ = std::move(image);
  return Fitting::kFits;
}

bool X11Presenter::Present(PixelSource& client, int width, int height) {
  if (width <= 0 || height <= 0) return true;
  const SIZEL size = client.Size();
  if (size.cx <= 0 || size.cy <= 0) {
    // No pels at all (none yet, or none could be had at this size): no image is needed to say so.
    Blank(client.BlankRgb(), width, height);
    return true;
  }
  if (memory_.FailedAt(width, height)) return true;  // blank already; the next size tries again
  switch (Fit(width, height)) {
    case Fitting::kFits:
      break;
    case Fitting::kNoMemory:
      memory_.Failed(width, height, std::strerror(errno));
      Blank(client.BlankRgb(), width, height);
      return true;
    case Fitting::kCannot:
      return false;
  }
  memory_.Fitted();
  XImage* image = image_->image;
  if (!client.Expand(reinterpret_cast<ULONG*>(image->data), image->bytes_per_line, width, height,
                     static_cast<ULONG>(alpha_))) {
    return true;  // a pass is drawing; its end presents again
  }
  Put(width, height);
  return true;
}

void X11Presenter::Blank(ULONG rgb, int width, int height) {
  if (blankWidth_ == width && blankHeight_ == height && blankRgb_ == rgb) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes) || !Shows(attributes)) return;
  if (blankGc_ == nullptr) blankGc_ = XCreateGC(display_, window_, 0, nullptr);
  if (blankGc_ == nullptr) return;
  // A 32-bit visual reads the top byte as opacity.
  XSetForeground(display_, blankGc_, rgb | (attributes.depth == 32 ? 0xFF000000ul : 0));
  XFillRectangle(display_, window_, blankGc_, 0, 0, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
  XFlush(display_);
  blankRgb_ = rgb;
  blankWidth_ = width;
  blankHeight_ = height;
  shownWidth_ = shownHeight_ = 0;
}

bool X11Presenter::Repeat(int width, int height) {
  if (blankWidth_ == width && blankHeight_ == height) {
    blankWidth_ = blankHeight_ = 0;
    Blank(blankRgb_, width, height);
    return true;
  }
  if (!image_ || width != shownWidth_ || height != shownHeight_) return false;
  Put(width, height);
  return true;
}

void X11Presenter::Put(int width, int height) {
  XShmPutImage(display_, window_, image_->gc, image_->image, 0, 0, 0, 0, width, height, False);
  // The server has read the image once this returns, so the next expansion cannot tear it.
  XSync(display_, False);
  shownWidth_ = width;
  shownHeight_ = height;
  blankWidth_ = blankHeight_ = 0;
}

}  // namespace platform::driver::x11
