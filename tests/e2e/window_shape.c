/* Reports how an X window takes the mouse, as the X server sees it.
 * Usage: window_shape WINDOW_ID bounding|input
 *          prints the rectangles of that shape, "x,y WxH" joined by ";", or "empty";
 *          a window without a shape of that kind reports its whole area
 *        window_shape WINDOW_ID pointer
 *          moves the pointer to the window's centre and prints "window" when the pointer then
 *          lands on the window (or a window inside it), else "through"
 * WINDOW_ID is decimal or 0x hexadecimal. DISPLAY selects the server. */
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int print_shape(Display* display, Window window, int kind) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display, window, kind, &count, &ordering);
  if (count == 0) printf("empty");
  for (int i = 0; i < count; ++i)
    printf("%s%d,%d %ux%u", i ? ";" : "", rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  printf("\n");
  if (rects) XFree(rects);
  return 0;
}

/* The pointer hits a window when the server's pointer trace from the root passes through it. */
static int print_pointer_target(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
  XSync(display, False);
  Window at = DefaultRootWindow(display);
  for (;;) {
    Window root, child;
    int root_x, root_y, x, y;
    unsigned int mask;
    if (!XQueryPointer(display, at, &root, &child, &root_x, &root_y, &x, &y, &mask)) break;
    if (at == window) {
      printf("window\n");
      return 0;
    }
    if (child == None) break;
    at = child;
  }
  printf("through\n");
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s WINDOW_ID bounding|input|pointer\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XShapeQueryExtension(display, &event_base, &error_base) || !XShapeQueryVersion(display, &major, &minor) ||
      major < 1 || (major == 1 && minor < 1)) {
    fprintf(stderr, "the X server has no input shapes (SHAPE 1.1)\n");
    XCloseDisplay(display);
    return 1;
  }
  Window window = (Window)strtoul(argv[1], NULL, 0);
  int status = 2;
  if (strcmp(argv[2], "bounding") == 0) status = print_shape(display, window, ShapeBounding);
  else if (strcmp(argv[2], "input") == 0) status = print_shape(display, window, ShapeInput);
  else if (strcmp(argv[2], "pointer") == 0) status = print_pointer_target(display, window);
  else fprintf(stderr, "unknown request: %s\n", argv[2]);
  XCloseDisplay(display);
  return status;
}
