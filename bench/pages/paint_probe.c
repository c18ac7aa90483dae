/* Starts a program and times it to its painted window, as the X server shows it.
 * Usage: paint_probe [--early-ms EARLY_MS] TITLE OBSERVE_MS PROGRAM [ARGS...]
 * Runs PROGRAM, finds its viewable top-level window titled TITLE and reads the window's picture
 * from the X server every few milliseconds for OBSERVE_MS after the window first shows. The last
 * picture is the window as it settled; "painted" is the first moment the window agreed with it
 * in at least 95% of its pixels (an animated figure or a clock may still move). Pictures are
 * compared on a grid of every 4th pixel across and down. With --early-ms the same is also read
 * against the picture the window showed EARLY_MS after it first showed, for a window that
 * changes on its own later on (the program's first automatic update check, for one). Prints,
 * one per line:
 *   pid <PROGRAM's process id>
 *   painted_ms <from the start of PROGRAM to the painted picture>
 *   early_painted_ms <the same, against the early picture; only with --early-ms>
 *   mapped_ms <from the start to the window's first picture>
 *   pictures <distinct pictures seen>
 *   window <the window's X id>
 * then waits: PROGRAM keeps running until the caller ends it, and the probe exits with it. On
 * failure it prints an error, ends PROGRAM and exits 1. DISPLAY selects the server; with
 * PAINT_PROBE_TRACE set, each distinct picture's time and agreement go to standard error. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kSampleMicros = 8000, kGrid = 4, kAgreePercent = 95 };

struct Picture {
  int width, height;
  uint32_t* cells; /* every kGrid-th pixel of every kGrid-th row */
  size_t count;
  double at_ms;
};

static int x_failed = 0;
static int on_x_error(Display* display, XErrorEvent* error) {
  x_failed = 1;
  return 0;
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int has_title(Display* display, Window window, const char* title) {
  XTextProperty property;
  int found = 0;
  if (XGetWMName(display, window, &property) && property.value) {
    char** list = NULL;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && count > 0) {
      found = strcmp(list[0], title) == 0;
    }
    if (list) XFreeStringList(list);
    XFree(property.value);
  }
  return found;
}

/* A viewable window titled `title` among the children of `parent` and, `depth` levels down, their
 * children: the root's own children without a window manager, one level further under a
 * reparenting one (its frames). */
static Window find_window_under(Display* display, Window parent, const char* title, int depth) {
  Window root, above, *children = NULL, found = None;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &above, &children, &count)) return None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (has_title(display, children[i], title)) found = children[i];
    else if (depth > 0) found = find_window_under(display, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

static Window find_window(Display* display, const char* title) {
  return find_window_under(display, DefaultRootWindow(display), title, 1);
}

/* The window's picture now, or 0 when the server could not give it. */
static int take_picture(Display* display, Window window, struct Picture* picture) {
  XWindowAttributes attributes;
  x_failed = 0;
  if (!XGetWindowAttributes(display, window, &attributes) || x_failed) return 0;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image || x_failed) {
    if (image) XDestroyImage(image);
    return 0;
  }
  picture->width = attributes.width;
  picture->height = attributes.height;
  picture->count = (size_t)((attributes.width + kGrid - 1) / kGrid) * ((attributes.height + kGrid - 1) / kGrid);
  picture->cells = malloc(picture->count * sizeof(uint32_t));
  size_t i = 0;
  for (int y = 0; y < attributes.height; y += kGrid) {
    for (int x = 0; x < attributes.width; x += kGrid) picture->cells[i++] = (uint32_t)XGetPixel(image, x, y);
  }
  XDestroyImage(image);
  return 1;
}

/* The share of cells in which `a` and `b` agree, in percent (0 for pictures of other sizes). */
static double agreement(const struct Picture* a, const struct Picture* b) {
  if (a->width != b->width || a->height != b->height) return 0;
  size_t same = 0;
  for (size_t i = 0; i < a->count; ++i) same += a->cells[i] == b->cells[i];
  return 100.0 * same / a->count;
}

/* The first moment a picture up to `target` agreed with pictures[target] in kAgreePercent of
 * its cells. */
static double painted_against(const struct Picture* pictures, size_t count, size_t target, int trace) {
  double painted = pictures[target].at_ms;
  for (size_t i = 0; i < count; ++i) {
    const double agree = agreement(&pictures[i], &pictures[target]);
    if (trace) fprintf(stderr, "paint_probe: %8.1f ms %6.2f%%\n", pictures[i].at_ms, agree);
    if (i <= target && agree >= kAgreePercent && painted > pictures[i].at_ms) painted = pictures[i].at_ms;
  }
  return painted;
}

int main(int argc, char** argv) {
  double early_ms = -1;
  if (argc > 2 && strcmp(argv[1], "--early-ms") == 0) {
    early_ms = atof(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) {
    fprintf(stderr, "usage: paint_probe [--early-ms EARLY_MS] TITLE OBSERVE_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const char* title = argv[1];
  const double observe_ms = atof(argv[2]);
  if (early_ms > observe_ms) {
    fprintf(stderr, "paint_probe: EARLY_MS must not exceed OBSERVE_MS\n");
    return 2;
  }
  const double find_limit_ms = 60000;
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  XSetErrorHandler(on_x_error);

  const double start = now_ms();
  const pid_t child = fork();
  if (child < 0) return perror("fork"), 1;
  if (child == 0) {
    execvp(argv[3], argv + 3);
    perror(argv[3]);
    _exit(127);
  }

  size_t capacity = 256, count = 0;
  struct Picture* pictures = malloc(capacity * sizeof *pictures);
  Window window = None;
  double shown = 0;
  for (;;) {
    usleep(kSampleMicros);
    const double at = now_ms();
    if (window == None) {
      if (at - start > find_limit_ms) break;
      window = find_window(display, title);
      if (window == None) continue;
      shown = at;
    }
    if (at - shown > observe_ms) break;
    struct Picture picture;
    if (!take_picture(display, window, &picture)) continue;
    if (count > 0 && agreement(&picture, &pictures[count - 1]) == 100.0) {
      free(picture.cells);
      continue;
    }
    picture.at_ms = at - start;
    if (count == capacity) pictures = realloc(pictures, (capacity *= 2) * sizeof *pictures);
    pictures[count++] = picture;
  }
  if (count == 0) {
    fprintf(stderr, "paint_probe: no window titled \"%s\" was shown within %.0f ms\n", title, find_limit_ms);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    return 1;
  }
  const double painted = painted_against(pictures, count, count - 1, getenv("PAINT_PROBE_TRACE") != NULL);
  printf("pid %d\npainted_ms %.1f\n", (int)child, painted);
  if (early_ms >= 0) {
    /* The last picture the window showed by EARLY_MS after it first showed. */
    size_t early = 0;
    while (early + 1 < count && pictures[early + 1].at_ms - pictures[0].at_ms <= early_ms) ++early;
    printf("early_painted_ms %.1f\n", painted_against(pictures, count, early, 0));
  }
  printf("mapped_ms %.1f\npictures %zu\nwindow %lu\n", pictures[0].at_ms, count, (unsigned long)window);
  fflush(stdout);
  for (size_t i = 0; i < count; ++i) free(pictures[i].cells);
  free(pictures);
  XCloseDisplay(display);
  waitpid(child, NULL, 0);
  return 0;
}
