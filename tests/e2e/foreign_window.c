/* A window for the display hack to draw in, made the way a screen saver daemon makes one: created
 * at the size given (WxH; "input-only" makes one that nothing can be drawn in), mapped, and its id
 * printed on stdout. Then it follows commands on
 * stdin, one a line, and answers each once the server has carried it out:
 *   size WxH    resizes the window; answers "sized"
 *   destroy     destroys it; answers "destroyed"
 * It ends at the end of its input. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  unsigned width, height;
  const int inputOnly = argc == 3 && strcmp(argv[2], "input-only") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !inputOnly) ||
      sscanf(argv[1], "%ux%u", &width, &height) != 2) {
    fprintf(stderr, "usage: %s WxH [input-only]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  const int screen = DefaultScreen(display);
  Window window =
      inputOnly ? XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0,
                                InputOnly, CopyFromParent, 0, NULL)
                : XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                      BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, window, "foreign window");
  XMapWindow(display, window);
  XSync(display, False);
  printf("0x%lx\n", window);
  fflush(stdout);

  char line[128];
  while (fgets(line, sizeof line, stdin) != NULL) {
    if (sscanf(line, "size %ux%u", &width, &height) == 2) {
      XResizeWindow(display, window, width, height);
      XSync(display, False);
      puts("sized");
    } else if (strcmp(line, "destroy\n") == 0) {
      XDestroyWindow(display, window);
      XSync(display, False);
      puts("destroyed");
    } else {
      puts("unknown command");
    }
    fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
