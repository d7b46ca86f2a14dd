#include "presenter/x11/x11_presenter.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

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

class X11Presenter final : public Presenter {
 public:
  X11Presenter(Display* display, Window window, PixelSource& client)
      : display_(display), window_(window), client_(client) {}

  void Fit(const Placement& placement) override {
    width_ = placement.width;
    height_ = placement.height;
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
    if (!SizeTaken()) return true;
    if (missed_ || !Repeat()) {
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
  bool Failed() const override { return failed_; }

 private:
  // False while the client has not taken the fitted size yet: a picture of the old pels at the
  // new size would show a figure that is about to change.
  bool SizeTaken() const {
    const SIZEL size = client_.Size();
    return size.cx == width_ && size.cy == height_;
  }
  void Draw();
  bool FitImage();
  bool Repeat();
  void Put();

  Display* display_;
  Window window_;
  PixelSource& client_;
  int width_ = 0;  // the client's, device pixels
  int height_ = 0;
  unsigned long alpha_ = 0;  // what makes a pel opaque in the window's visual
  std::unique_ptr<Image> image_;
  int shownWidth_ = 0;  // the last picture's size, 0 when the image holds none
  int shownHeight_ = 0;
  bool hidden_ = false;
  bool missed_ = false;  // a picture was asked for, or the window hidden, since the last one
  bool failed_ = false;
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
  if (!SizeTaken() || width_ <= 0 || height_ <= 0) return;
  if (!FitImage()) {
    failed_ = true;
    return;
  }
  XImage* image = image_->image;
  if (!client_.Expand(reinterpret_cast<ULONG*>(image->data), image->bytes_per_line, width_, height_,
                      static_cast<ULONG>(alpha_))) {
    return;  // a pass is drawing; its end presents again
  }
  Put();
}

bool X11Presenter::FitImage() {
  const int width = width_, height = height_;
  if (image_ && x11::ImageServes(image_->image->width, image_->image->height, width, height)) {
    return true;
  }
  shownWidth_ = shownHeight_ = 0;
  image_.reset();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) return false;
  if (!X11WindowTakesPels(attributes)) return false;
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

bool X11Presenter::Repeat() {
  if (!image_ || width_ != shownWidth_ || height_ != shownHeight_) return false;
  Put();
  return true;
}

void X11Presenter::Put() {
  XShmPutImage(display_, window_, image_->gc, image_->image, 0, 0, 0, 0, width_, height_, False);
  // The server has read the image once this returns, so the next expansion cannot tear it.
  XSync(display_, False);
  shownWidth_ = width_;
  shownHeight_ = height_;
}

}  // namespace
}  // namespace platform::presenter
