/* The floors cpu_bench.sh measures the program against on X11, at the program's pace (a frame,
 * then a sleep of one tick): "write" writes every pel of a WxH frame of 32-bit words once with
 * ordinary 16-byte stores, a new value each frame, and hands nothing on; "stream" the same with
 * streaming stores. "put" writes as "write" does into a shared-memory image and puts it into a
 * window of its own with XShmPutImage, then waits for the server to have read it (XSync), as a
 * plain shm client does.
 * Each frame is noted as the present probe notes a picture ("P seconds width height 1 -") in
 * HUEWHIRL_PROBE_LOG, so that the bench counts frames the same way for every program.
 *
 *   huewhirl_x11_floor WxH write|stream|put
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static int log_fd = -1;

static void note_frame(int width, int height) {
  if (log_fd < 0) return;
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  char line[96];
  const int n = snprintf(line, sizeof line, "P %ld.%06ld %d %d 1 -\n", (long)t.tv_sec,
                         t.tv_nsec / 1000, width, height);
  (void)!write(log_fd, line, (size_t)n);
}

/* Every pel once, with ordinary stores, or streaming ones past the caches (as the program's
 * expansion writes). The empty asm tells the compiler the frame is read, so that it keeps the
 * stores of a frame nobody else looks at. */
static void write_frame(uint32_t* pels, size_t count, uint32_t value, int streaming) {
#if defined(__x86_64__)
  const __m128i four = _mm_set1_epi32((int)value);
  __m128i* to = (__m128i*)pels;
  if (streaming) {
    for (size_t i = 0; i < count / 4; ++i) _mm_stream_si128(to + i, four);
    _mm_sfence();
  } else {
    for (size_t i = 0; i < count / 4; ++i) _mm_store_si128(to + i, four);
  }
  for (size_t i = count / 4 * 4; i < count; ++i) pels[i] = value;
#else
  (void)streaming;
  for (size_t i = 0; i < count; ++i) pels[i] = value;
#endif
  __asm__ volatile("" : : "r"(pels) : "memory");
}

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 3 || sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
      (strcmp(argv[2], "write") != 0 && strcmp(argv[2], "stream") != 0 &&
       strcmp(argv[2], "put") != 0)) {
    fprintf(stderr, "usage: huewhirl_x11_floor WxH write|stream|put\n");
    return 2;
  }
  const int put = strcmp(argv[2], "put") == 0;
  const int streaming = strcmp(argv[2], "stream") == 0;
  const char* log = getenv("HUEWHIRL_PROBE_LOG");
  if (log != NULL) log_fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const size_t count = (size_t)width * (size_t)height;

  Display* display = NULL;
  Window window = 0;
  GC gc = NULL;
  XImage* image = NULL;
  XShmSegmentInfo segment;
  uint32_t* pels = NULL;
  if (put) {
    display = XOpenDisplay(NULL);
    if (display == NULL || !XShmQueryExtension(display)) {
      fprintf(stderr, "huewhirl_x11_floor: no X display with MIT-SHM\n");
      return 1;
    }
    const int screen = DefaultScreen(display);
    window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, (unsigned)width,
                                 (unsigned)height, 0, 0, 0);
    XStoreName(display, window, "Huewhirl floor");
    XMapWindow(display, window);
    gc = XCreateGC(display, window, 0, NULL);
    image = XShmCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, NULL, &segment,
                            (unsigned)width, (unsigned)height);
    if (image == NULL || image->bits_per_pixel != 32) {
      fprintf(stderr, "huewhirl_x11_floor: no 32-bit image\n");
      return 1;
    }
    segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
    segment.readOnly = True;
    if (segment.shmid < 0 || segment.shmaddr == (char*)-1 || !XShmAttach(display, &segment)) {
      fprintf(stderr, "huewhirl_x11_floor: no shared memory\n");
      return 1;
    }
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, NULL);
    pels = (uint32_t*)image->data;
  } else {
    pels = aligned_alloc(64, count * 4);
    if (pels == NULL) return 1;
  }

  const struct timespec tick = {0, 20 * 1000 * 1000};
  for (uint32_t frame = 1;; ++frame) {
    write_frame(pels, count, frame * 0x010203u, streaming);
    if (put) {
      XShmPutImage(display, window, gc, image, 0, 0, 0, 0, (unsigned)width, (unsigned)height,
                   False);
      XSync(display, False);
    }
    note_frame(width, height);
    nanosleep(&tick, NULL);
  }
}
