/*
 * Works out coverage by cutting rectangles. It starts with the part of the target on the screen
 * and cuts each covering rectangle out of the pieces still visible. The target is covered once no
 * piece is left.
 */
#include "src/shell/gtk/cover_geometry.h"

#include <algorithm>
#include <vector>

namespace nookling::shell::gtk {

namespace {

bool empty(const ScreenRect& r) { return r.width <= 0 || r.height <= 0; }

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  // Rectangles that do not meet give a width or height of zero or less, which counts as empty: x
  // spans 0-10 and 20-30 give 10 - 20 = -10.
  const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// What is left of `r` outside `cut`: up to four pieces (above, below, left, right of it).
void subtract(const ScreenRect& r, const ScreenRect& cut, std::vector<ScreenRect>& out) {
  const ScreenRect overlap = intersect(r, cut);
  if (empty(overlap)) {
    out.push_back(r);
    return;
  }
  const int bottom = r.y + r.height, overlap_bottom = overlap.y + overlap.height;
  // The pieces above and below take the full width, those at the sides only the overlap's height,
  // so none overlap. Cutting 20x20 at (40,40) from 100x100 at (0,0) leaves two of 100x40 and two
  // of 40x20.
  if (overlap.y > r.y) out.push_back({r.x, r.y, r.width, overlap.y - r.y});
  if (overlap_bottom < bottom) out.push_back({r.x, overlap_bottom, r.width, bottom - overlap_bottom});
  if (overlap.x > r.x) out.push_back({r.x, overlap.y, overlap.x - r.x, overlap.height});
  const int right = r.x + r.width, overlap_right = overlap.x + overlap.width;
  if (overlap_right < right) out.push_back({overlap_right, overlap.y, right - overlap_right, overlap.height});
}

}  // namespace

bool fully_covered(ScreenRect target, ScreenRect screen, std::span<const ScreenRect> above) {
  std::vector<ScreenRect> left;
  if (const ScreenRect on_screen = intersect(target, screen); !empty(on_screen)) left.push_back(on_screen);
  std::vector<ScreenRect> next;
  for (const ScreenRect& cut : above) {
    if (left.empty()) break;
    if (empty(cut)) continue;
    next.clear();
    for (const ScreenRect& piece : left) subtract(piece, cut, next);
    // Swapping reuses both buffers from one round to the next.
    left.swap(next);
  }
  return left.empty();
}

}  // namespace nookling::shell::gtk
