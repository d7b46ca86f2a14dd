/*
 * Copies a client's pels to an X window through memory shared with the X server. Present is the
 * way in: when there is no image of the wanted size it has Resize build one, then lets the client
 * write its colours into the segment and asks the server to copy them to the window. Resize gives
 * up, leaving no image, when the visual, the pel layout or the server's access to the segment does
 * not suit. X calls are followed by a sync wherever the next step relies on the server having
 * finished.
 */
#include "driver/gtk/x11_presenter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <gdk/gdkx.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "window/client_view.h"

namespace platform::driver::gtk {

struct X11Presenter::Image {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  GC gc = nullptr;
  Window window = 0;

  // The server's detach is synced before our own mapping goes. The address is read from segment,
  // since the XImage is already freed by then.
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

// Tests just for the extension; whether the server can attach a segment shows in Resize.
std::unique_ptr<X11Presenter> X11Presenter::Create(GtkWidget* area) {
  GdkDisplay* display = gtk_widget_get_display(area);
  if (!GDK_IS_X11_DISPLAY(display)) return nullptr;
  if (!XShmQueryExtension(gdk_x11_display_get_xdisplay(display))) return nullptr;
  return std::unique_ptr<X11Presenter>(new X11Presenter(area));
}

X11Presenter::X11Presenter(GtkWidget* area) : area_(area) {}

// Defined here because Image is incomplete in the header.
X11Presenter::~X11Presenter() = default;

bool X11Presenter::Resize(int width, int height) {
  // Dropped first, so after a failure image_ is empty and the next Present tries again.
  image_.reset();
  GdkWindow* gdkWindow = gtk_widget_get_window(area_);
  // The area needs an X window of its own, or drawing at 0, 0 would land in a parent's.
  if (gdkWindow == nullptr || !gdk_window_ensure_native(gdkWindow)) return false;
  GdkVisual* visual = gdk_window_get_visual(gdkWindow);
  guint32 red, green, blue;
  gdk_visual_get_red_pixel_details(visual, &red, nullptr, nullptr);
  gdk_visual_get_green_pixel_details(visual, &green, nullptr, nullptr);
  gdk_visual_get_blue_pixel_details(visual, &blue, nullptr, nullptr);
  const int depth = gdk_visual_get_depth(visual);
  // The expansion writes 0x00RRGGBB words: the visual must take exactly those. A 32-bit visual
  // (a composited desktop) reads the top byte as opacity, which must then be full.
  if ((depth != 24 && depth != 32) || red != 0xFF0000 || green != 0x00FF00 || blue != 0x0000FF) {
    return false;
  }
  alpha_ = depth == 32 ? 0xFF000000 : 0;
  auto image = std::make_unique<Image>();
  image->display = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdkWindow));
  image->window = gdk_x11_window_get_xid(gdkWindow);
  image->image = XShmCreateImage(image->display, gdk_x11_visual_get_xvisual(visual), depth, ZPixmap,
                                 nullptr, &image->segment, width, height);
  if (image->image == nullptr) return false;
  // Pels are written in place as 32-bit words, so the image must have that layout.
  if (image->image->bits_per_pixel != 32 || image->image->byte_order != LSBFirst) {
    XDestroyImage(image->image);
    // Null keeps ~Image from detaching a segment that does not exist yet.
    image->image = nullptr;
    return false;
  }
  // For 640 x 480 this is 2560 * 480 = 1228800 bytes.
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
  // A refused attach arrives later as an X error, which would end the program by default. The sync
  // brings it in while the trap is still set.
  gdk_x11_display_error_trap_push(gdk_window_get_display(gdkWindow));
  XShmAttach(image->display, &image->segment);
  XSync(image->display, False);
  const bool attached = gdk_x11_display_error_trap_pop(gdk_window_get_display(gdkWindow)) == 0;
  // Marked for removal now, so that it goes away with the last detach, however we end.
  shmctl(image->segment.shmid, IPC_RMID, nullptr);
  if (image->segment.shmaddr == reinterpret_cast<char*>(-1) || !attached) {
    if (image->segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(image->segment.shmaddr);
    image->image->data = nullptr;
    XDestroyImage(image->image);
    image->image = nullptr;
    return false;
  }
  image->gc = XCreateGC(image->display, image->window, 0, nullptr);
  image_ = std::move(image);
  return true;
}

bool X11Presenter::Present(window::ClientView& client, int width, int height) {
  // Nothing to show counts as success, so the caller does not fall back.
  if (width <= 0 || height <= 0 || !gtk_widget_get_mapped(area_)) return true;
  if (!image_ || image_->image->width != width || image_->image->height != height) {
    if (!Resize(width, height)) return false;
  }
  XImage* image = image_->image;
  if (!client.Expand(reinterpret_cast<ULONG*>(image->data), image->bytes_per_line, width, height,
                     static_cast<ULONG>(alpha_))) {
    return true;  // a pass is drawing; its end presents again
  }
  XShmPutImage(image_->display, image_->window, image_->gc, image, 0, 0, 0, 0, width, height,
               False);
  // The server has read the image once this returns, so the next expansion cannot tear it.
  XSync(image_->display, False);
  return true;
}

}  // namespace platform::driver::gtk
