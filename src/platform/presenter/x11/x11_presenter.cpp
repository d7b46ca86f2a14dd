#include "presenter/x11/x11_presenter.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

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

X11Presenter::~X11Presenter() = default;

// The image is made for at least width x height; a smaller client uses its top-left part, so
// that shrinking (and growing back) reuses the memory the server has already attached. It is made
// anew only to grow, or when it would be more than four times the client's area.
bool X11Presenter::Fit(int width, int height) {
  if (image_) {
    const XImage* current = image_->image;
    const long area = static_cast<long>(current->width) * current->height;
    if (current->width >= width && current->height >= height && area <= 4L * width * height) {
      return true;
    }
  }
  shownWidth_ = shownHeight_ = 0;
  image_.reset();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) return false;
  if (!Shows(attributes)) return false;
  const int depth = attributes.depth;
  // A 32-bit visual (a composited desktop) reads the top byte as opacity, which must be full.
  alpha_ = depth == 32 ? 0xFF000000 : 0;
  auto image = std::make_unique<Image>();
  image->display = display_;
  image->image = XShmCreateImage(display_, attributes.visual, depth, ZPixmap, nullptr,
                                 &image->segment, width, height);
  if (image->image == nullptr) return false;
  if (image->image->bits_per_pixel != 32 || image->image->byte_order != LSBFirst) {
    XDestroyImage(image->image);
    image->image = nullptr;
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(image->image->bytes_per_line) * height;
  image->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (image->segment.shmid < 0) {
    XDestroyImage(image->image);
    image->image = nullptr;
    return false;
  }
  image->segment.shmaddr = image->image->data =
      static_cast<char*>(shmat(image->segment.shmid, nullptr, 0));
  image->segment.readOnly = True;
  bool attached = false;
  if (image->segment.shmaddr != reinterpret_cast<char*>(-1)) {
    ErrorTrap trap(display_);
    XShmAttach(display_, &image->segment);
    attached = !trap.Failed();
  }
  // Marked for removal now, so that it goes away with the last detach, however we end.
  shmctl(image->segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (image->segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(image->segment.shmaddr);
    image->image->data = nullptr;
    XDestroyImage(image->image);
    image->image = nullptr;
    return false;
  }
  image->gc = XCreateGC(display_, window_, 0, nullptr);
  image_ = std::move(image);
  return true;
}

bool X11Presenter::Present(PixelSource& client, int width, int height) {
  if (width <= 0 || height <= 0) return true;
  if (!Fit(width, height)) return false;
  XImage* image = image_->image;
  if (!client.Expand(reinterpret_cast<ULONG*>(image->data), image->bytes_per_line, width, height,
                     static_cast<ULONG>(alpha_))) {
    return true;  // a pass is drawing; its end presents again
  }
  Put(width, height);
  return true;
}

bool X11Presenter::Repeat(int width, int height) {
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
}

}  // namespace platform::driver::x11
