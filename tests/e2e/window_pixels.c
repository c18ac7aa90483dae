/* Writes an X window's own pixels, as the X server holds them, to a PAM picture (RGB_ALPHA).
 * Usage: window_pixels WINDOW_ID FILE.pam
 * A translucent window (32-bit visual) keeps a picture of its own that the server or a compositing
 * manager blends onto the screen: that picture is what is read, alpha included, with nothing
 * beneath it. Its premultiplied colours are written back as straight colours.
 * WINDOW_ID is decimal or 0x hexadecimal. DISPLAY selects the server. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

static int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

static unsigned char channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  unsigned long value = (pixel & mask) >> shift_of(mask);
  unsigned long max = mask >> shift_of(mask);
  return (unsigned char)(value * 255 / max);
}

static unsigned char unpremultiply(unsigned char value, unsigned char alpha) {
  if (alpha == 0) return 0;
  unsigned int straight = ((unsigned int)value * 255 + alpha / 2) / alpha;
  return (unsigned char)(straight > 255 ? 255 : straight);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: window_pixels WINDOW_ID FILE.pam\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  Window window = (Window)strtoul(argv[1], NULL, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    fprintf(stderr, "no such window: %s\n", argv[1]);
    return 1;
  }
  XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height, AllPlanes,
                            ZPixmap);
  if (!image) {
    fprintf(stderr, "the window's pixels cannot be read (is it shown?)\n");
    return 1;
  }
  /* In a 32-bit visual the alpha is the bits no colour mask claims. */
  const int has_alpha = attributes.depth == 32;
  const unsigned long colour_bits = image->red_mask | image->green_mask | image->blue_mask;
  const unsigned long alpha_mask = has_alpha ? (0xffffffffUL & ~colour_bits) : 0;

  FILE* out = fopen(argv[2], "wb");
  if (!out) {
    perror(argv[2]);
    return 1;
  }
  fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", image->width,
          image->height);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      unsigned char alpha = has_alpha ? channel(pixel, alpha_mask) : 255;
      unsigned char rgba[4] = {unpremultiply(channel(pixel, image->red_mask), alpha),
                               unpremultiply(channel(pixel, image->green_mask), alpha),
                               unpremultiply(channel(pixel, image->blue_mask), alpha), alpha};
      fwrite(rgba, 1, 4, out);
    }
  }
  int failed = fclose(out) != 0;
  XDestroyImage(image);
  XCloseDisplay(display);
  return failed;
}
