/* A bench-only preload for cpu_bench.sh: it writes down, with the time, every picture a
 * program hands to the display server (an X11 put of an image, a Wayland commit of a surface
 * with a new buffer, an EGL swap) and every sleep of about one cycler tick, and can give a new
 * window a default size. It changes nothing of what the program does.
 *
 *   LD_PRELOAD=.../libhuewhirl_present_probe.so
 *   HUEWHIRL_PROBE_LOG=FILE   lines "P seconds width height figure centre pid" and "S seconds";
 *                             figure is 1 when the picture's sample points are not all the
 *                             window colour (white), 0 when they are, - when the probe cannot
 *                             read the pels; centre is the middle pel's colour (hex) or -.
 *                             "B seconds bytes kind": bytes handed over besides the pictures'
 *                             own puts: kind "texture" for a GL texture upload, "xcb" for an
 *                             image a library (a software GL) puts through xcb itself
 *   HUEWHIRL_PROBE_SIZE=WxH   the size gtk_window_set_default_size asks for instead
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <xcb/xcb.h>

static int log_fd = -2;

static void note(const char* line) {
  if (log_fd == -2) {
    const char* path = getenv("HUEWHIRL_PROBE_LOG");
    log_fd = path != NULL ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  if (log_fd >= 0) (void)!write(log_fd, line, strlen(line));
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void note_picture(int width, int height, int figure, const char* centre) {
  char line[96];
  snprintf(line, sizeof line, "P %.6f %d %d %c %s %d\n", now(), width, height,
           figure < 0 ? '-' : (char)('0' + figure), centre, (int)getpid());
  note(line);
}

static const uint32_t* pel_at(const XImage* image, int x, int y) {
  return (const uint32_t*)(image->data + (size_t)y * image->bytes_per_line + (size_t)x * 4);
}

/* Whether five points of the picture (centre and near the corners) all show something other
 * than the window colour: the drawn figure, not an erased client. */
static int shows_figure(const XImage* image, int x, int y, int width, int height) {
  if (image == NULL || image->data == NULL || image->bits_per_pixel != 32) return -1;
  const int xs[5] = {x + width / 2, x + width / 8, x + width - 1 - width / 8, x + width / 8,
                     x + width - 1 - width / 8};
  const int ys[5] = {y + height / 2, y + height / 8, y + height / 8, y + height - 1 - height / 8,
                     y + height - 1 - height / 8};
  for (int i = 0; i < 5; ++i) {
    if ((*pel_at(image, xs[i], ys[i]) & 0xFFFFFF) == 0xFFFFFF) return 0;
  }
  return 1;
}

static void note_image(const XImage* image, int x, int y, int width, int height) {
  char centre[16] = "-";
  if (image != NULL && image->data != NULL && image->bits_per_pixel == 32 && width > 0 &&
      height > 0) {
    snprintf(centre, sizeof centre, "%06x",
             *pel_at(image, x + width / 2, y + height / 2) & 0xFFFFFF);
  }
  note_picture(width, height, shows_figure(image, x, y, width, height), centre);
}

Bool XShmPutImage(Display* display, Drawable d, GC gc, XImage* image, int src_x, int src_y,
                  int dst_x, int dst_y, unsigned int width, unsigned int height, Bool send_event) {
  static Bool (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                      unsigned int, Bool);
  if (real == NULL) real = dlsym(RTLD_NEXT, "XShmPutImage");
  note_image(image, src_x, src_y, (int)width, (int)height);
  return real(display, d, gc, image, src_x, src_y, dst_x, dst_y, width, height, send_event);
}

int XPutImage(Display* display, Drawable d, GC gc, XImage* image, int src_x, int src_y, int dst_x,
              int dst_y, unsigned int width, unsigned int height) {
  static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                     unsigned int);
  if (real == NULL) real = dlsym(RTLD_NEXT, "XPutImage");
  note_image(image, src_x, src_y, (int)width, (int)height);
  return real(display, d, gc, image, src_x, src_y, dst_x, dst_y, width, height);
}

static void note_bytes(size_t bytes, const char* kind) {
  char line[96];
  snprintf(line, sizeof line, "B %.6f %zu %s\n", now(), bytes, kind);
  note(line);
}

/* GL: a swap hands over the back buffer, whose pels are read (a few of them) before it goes. The
 * GL and EGL calls are looked up where the program has them, so that the probe needs neither. */
typedef void* (*egl_current_fn)(void);
typedef unsigned (*egl_query_fn)(void*, void*, int, int*);
typedef void (*gl_read_fn)(int, int, int, int, unsigned, unsigned, void*);
static int in_swap;

static int read_gl_pel(int x, int y, uint32_t* rgb) {
  static gl_read_fn read_pixels;
  if (read_pixels == NULL) read_pixels = (gl_read_fn)dlsym(RTLD_DEFAULT, "glReadPixels");
  if (read_pixels == NULL) return 0;
  unsigned char pel[4] = {0, 0, 0, 0};
  read_pixels(x, y, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, pel);
  *rgb = (uint32_t)pel[0] << 16 | (uint32_t)pel[1] << 8 | pel[2];
  return 1;
}

unsigned eglSwapBuffers(void* display, void* surface) {
  static unsigned (*real)(void*, void*);
  static egl_query_fn query;
  if (real == NULL) real = dlsym(RTLD_NEXT, "eglSwapBuffers");
  if (query == NULL) query = (egl_query_fn)dlsym(RTLD_DEFAULT, "eglQuerySurface");
  int width = 0, height = 0;
  if (query != NULL) {
    query(display, surface, 0x3057 /* EGL_WIDTH */, &width);
    query(display, surface, 0x3056 /* EGL_HEIGHT */, &height);
  }
  char centre[16] = "-";
  int figure = -1;
  uint32_t rgb = 0;
  if (width > 0 && height > 0 && read_gl_pel(width / 2, height / 2, &rgb)) {
    snprintf(centre, sizeof centre, "%06x", rgb);
    const int xs[4] = {width / 8, width - 1 - width / 8, width / 8, width - 1 - width / 8};
    const int ys[4] = {height / 8, height / 8, height - 1 - height / 8, height - 1 - height / 8};
    figure = rgb != 0xFFFFFF;
    for (int i = 0; i < 4 && figure; ++i)
      figure = read_gl_pel(xs[i], ys[i], &rgb) && rgb != 0xFFFFFF;
  }
  note_picture(width, height, figure, centre);
  in_swap = 1;
  const unsigned done = real(display, surface);
  in_swap = 0;
  return done;
}

static size_t texel_bytes(unsigned format) {
  switch (format) {
    case 0x1908:
      return 4; /* GL_RGBA */
    case 0x1907:
      return 3; /* GL_RGB */
    case 0x190A:
      return 2; /* GL_LUMINANCE_ALPHA */
    default:
      return 1; /* GL_LUMINANCE, GL_ALPHA */
  }
}

void glTexImage2D(unsigned target, int level, int internal, int width, int height, int border,
                  unsigned format, unsigned type, const void* pels) {
  static void (*real)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
  if (real == NULL) real = dlsym(RTLD_NEXT, "glTexImage2D");
  if (pels != NULL) note_bytes((size_t)width * (size_t)height * texel_bytes(format), "texture");
  real(target, level, internal, width, height, border, format, type, pels);
}

void glTexSubImage2D(unsigned target, int level, int x, int y, int width, int height,
                     unsigned format, unsigned type, const void* pels) {
  static void (*real)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
  if (real == NULL) real = dlsym(RTLD_NEXT, "glTexSubImage2D");
  note_bytes((size_t)width * (size_t)height * texel_bytes(format), "texture");
  real(target, level, x, y, width, height, format, type, pels);
}

/* A software GL on X11 puts its finished frame with xcb, past Xlib. */
xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, xcb_drawable_t drawable,
                                xcb_gcontext_t gc, uint16_t width, uint16_t height, int16_t x,
                                int16_t y, uint8_t left_pad, uint8_t depth, uint32_t length,
                                const uint8_t* data) {
  static xcb_void_cookie_t (*real)(xcb_connection_t*, uint8_t, xcb_drawable_t, xcb_gcontext_t,
                                   uint16_t, uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint32_t,
                                   const uint8_t*);
  if (real == NULL) real = dlsym(RTLD_NEXT, "xcb_put_image");
  note_bytes(length, "xcb");
  return real(c, format, drawable, gc, width, height, x, y, left_pad, depth, length, data);
}

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                    uint16_t total_width, uint16_t total_height, uint16_t src_x,
                                    uint16_t src_y, uint16_t src_width, uint16_t src_height,
                                    int16_t dst_x, int16_t dst_y, uint8_t depth, uint8_t format,
                                    uint8_t send_event, uint32_t shmseg, uint32_t offset) {
  static xcb_void_cookie_t (*real)(xcb_connection_t*, xcb_drawable_t, xcb_gcontext_t, uint16_t,
                                   uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, int16_t,
                                   int16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t);
  if (real == NULL) real = dlsym(RTLD_NEXT, "xcb_shm_put_image");
  note_bytes((size_t)src_width * src_height * 4, "xcb");
  return real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height,
              dst_x, dst_y, depth, format, send_event, shmseg, offset);
}

/* A tick's sleep: the cycler's DosSleep(20) and the peer's SDL_Delay(20). */
static void note_sleep(const struct timespec* request) {
  const double ms = (double)request->tv_sec * 1e3 + (double)request->tv_nsec * 1e-6;
  if (ms >= 15 && ms <= 25) {
    char line[48];
    snprintf(line, sizeof line, "S %.6f\n", now());
    note(line);
  }
}

int nanosleep(const struct timespec* request, struct timespec* remaining) {
  static int (*real)(const struct timespec*, struct timespec*);
  if (real == NULL) real = dlsym(RTLD_NEXT, "nanosleep");
  note_sleep(request);
  return real(request, remaining);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request,
                    struct timespec* remaining) {
  static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
  if (real == NULL) real = dlsym(RTLD_NEXT, "clock_nanosleep");
  if (flags == 0) note_sleep(request);
  return real(clock, flags, request, remaining);
}

void gtk_window_set_default_size(void* window, int width, int height) {
  static void (*real)(void*, int, int);
  if (real == NULL) real = dlsym(RTLD_NEXT, "gtk_window_set_default_size");
  const char* size = getenv("HUEWHIRL_PROBE_SIZE");
  if (size != NULL) sscanf(size, "%dx%d", &width, &height);
  real(window, width, height);
}

/* Wayland: every request goes through here; the buffers' sizes are learnt as they are made, and
 * a surface's commit after an attach of a buffer is a picture. The arguments are passed on as
 * the message's signature says, the way the library itself reads them. */
enum { kRemembered = 64, kMaxArguments = 20 };
static struct {
  void* proxy;
  int width, height;
} buffers[kRemembered];
struct attachment {
  void* surface;
  void* buffer;
};
static struct attachment attached[kRemembered];

static void remember_buffer(void* proxy, int width, int height) {
  static unsigned next;
  buffers[next % kRemembered].proxy = proxy;
  buffers[next % kRemembered].width = width;
  buffers[next % kRemembered].height = height;
  ++next;
}

static struct attachment* slot_of(void* surface, int make) {
  for (int i = 0; i < kRemembered; ++i) {
    if (attached[i].surface == surface) return &attached[i];
  }
  for (int i = 0; make && i < kRemembered; ++i) {
    if (attached[i].surface == NULL) {
      attached[i].surface = surface;
      return &attached[i];
    }
  }
  return NULL;
}

struct wl_proxy* wl_proxy_marshal_flags(struct wl_proxy* proxy, uint32_t opcode,
                                        const struct wl_interface* interface, uint32_t version,
                                        uint32_t flags, ...) {
  /* A proxy starts with its object, which starts with its interface. */
  const struct wl_interface* own = *(const struct wl_interface* const*)proxy;
  const char* signature = own->methods[opcode].signature;
  union wl_argument args[kMaxArguments];
  int count = 0;
  va_list ap;
  va_start(ap, flags);
  for (const char* p = signature; *p != '\0' && count < kMaxArguments; ++p) {
    switch (*p) {
      case 'i':
        args[count++].i = va_arg(ap, int32_t);
        break;
      case 'u':
        args[count++].u = va_arg(ap, uint32_t);
        break;
      case 'f':
        args[count++].f = va_arg(ap, wl_fixed_t);
        break;
      case 's':
        args[count++].s = va_arg(ap, const char*);
        break;
      case 'o':
        args[count++].o = va_arg(ap, struct wl_object*);
        break;
      case 'n':
        args[count++].o = va_arg(ap, struct wl_object*);
        break;
      case 'a':
        args[count++].a = va_arg(ap, struct wl_array*);
        break;
      case 'h':
        args[count++].h = va_arg(ap, int32_t);
        break;
      default:
        break; /* '?' and the version digits */
    }
  }
  va_end(ap);
  const char* name = own->name;
  if (strcmp(name, "wl_surface") == 0 && opcode == 1) { /* attach(buffer, x, y) */
    struct attachment* slot = slot_of(proxy, 1);
    if (slot != NULL) slot->buffer = args[0].o;
  } else if (strcmp(name, "wl_surface") == 0 && opcode == 6) { /* commit */
    struct attachment* slot = slot_of(proxy, 0);
    /* A commit inside an EGL swap is that swap's picture, noted already. */
    if (slot != NULL && slot->buffer != NULL) {
      int width = 0, height = 0;
      for (int i = 0; i < kRemembered; ++i) {
        if (buffers[i].proxy == slot->buffer) width = buffers[i].width, height = buffers[i].height;
      }
      if (!in_swap) note_picture(width, height, -1, "-");
      slot->buffer = NULL;
    }
  }
  struct wl_proxy* made =
      wl_proxy_marshal_array_flags(proxy, opcode, interface, version, flags, args);
  if (strcmp(name, "wl_shm_pool") == 0 && opcode == 0) { /* create_buffer(id, offset, w, h, ...) */
    remember_buffer(made, args[2].i, args[3].i);
  }
  return made;
}
