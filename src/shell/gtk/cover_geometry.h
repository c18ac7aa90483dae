#pragma once
// Whether a window's area is wholly hidden by the rectangles of the opaque windows stacked above
// it (stack_cover_watch.h says when the shell needs to work this out).
#include <span>

namespace nookling::shell::gtk {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// True when no pixel of `target` inside `screen` is left uncovered by `above`. A target wholly
// off the screen counts as covered: nobody can see it.
bool fully_covered(ScreenRect target, ScreenRect screen, std::span<const ScreenRect> above);

}  // namespace nookling::shell::gtk
