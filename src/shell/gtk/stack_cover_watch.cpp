#include "src/shell/gtk/stack_cover_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <vector>

#include "src/shell/gtk/cover_geometry.h"

namespace nookling::shell::gtk {

namespace {

// The child of the root that holds `window`: the window itself, or the frame a window manager
// put it in.
Window top_level_of(Display* display, Window window, Window root) {
  for (;;) {
    Window found_root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &found_root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

// Only what surely hides what lies beneath counts: a mapped window that draws (not an input-only
// one), without an alpha channel, and rectangular (a shaped window lets the desktop through).
bool hides_what_is_below(Display* display, Window window, const XWindowAttributes& attributes) {
  if (attributes.map_state != IsViewable || attributes.c_class != InputOutput || attributes.depth == 32) return false;
  int shape_event = 0, shape_error = 0;
  if (!XShapeQueryExtension(display, &shape_event, &shape_error)) return true;
  Bool bounding = False, clip = False;
  int bx = 0, by = 0, cx = 0, cy = 0;
  unsigned bw = 0, bh = 0, cw = 0, ch = 0;
  if (!XShapeQueryExtents(display, window, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch)) return false;
  return !bounding;
}

}  // namespace

StackCoverWatch::StackCoverWatch(GdkWindow* window, std::function<void(bool)> on_change)
    : on_change_(std::move(on_change)) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return;
  window_ = GDK_WINDOW(g_object_ref(window));
  root_ = gdk_screen_get_root_window(gdk_window_get_screen(window));
  // Maps, moves and restacking of the screen's top-level windows all reach the root's filter.
  gdk_window_set_events(root_, static_cast<GdkEventMask>(gdk_window_get_events(root_) | GDK_SUBSTRUCTURE_MASK));
  gdk_window_add_filter(root_, &StackCoverWatch::on_root_event, this);
  check();
}

StackCoverWatch::~StackCoverWatch() {
  if (!window_) return;
  gdk_window_remove_filter(root_, &StackCoverWatch::on_root_event, this);
  if (pending_) g_source_remove(pending_);
  g_object_unref(window_);
}

GdkFilterReturn StackCoverWatch::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* watch = static_cast<StackCoverWatch*>(self);
  switch (static_cast<XEvent*>(xevent)->type) {
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case CirculateNotify:
    case ReparentNotify:
    case DestroyNotify:
      // A drag moves a window many times a frame apart: look once they have settled.
      if (!watch->pending_) watch->pending_ = g_idle_add(&StackCoverWatch::on_idle, watch);
      break;
    default:
      break;
  }
  return GDK_FILTER_CONTINUE;
}

gboolean StackCoverWatch::on_idle(gpointer self) {
  auto* watch = static_cast<StackCoverWatch*>(self);
  watch->pending_ = 0;
  watch->check();
  return G_SOURCE_REMOVE;
}

void StackCoverWatch::check() {
  GdkDisplay* gdk_display = gdk_window_get_display(window_);
  Display* display = gdk_x11_display_get_xdisplay(gdk_display);
  const Window root = gdk_x11_window_get_xid(root_);
  const Window own = gdk_x11_window_get_xid(window_);
  bool covered = false;
  // Windows can vanish between the questions; such a window simply no longer counts.
  gdk_x11_display_error_trap_push(gdk_display);
  XWindowAttributes own_attributes{};
  Window child = 0;
  int own_x = 0, own_y = 0;
  const Window top = top_level_of(display, own, root);
  Window found_root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (top && XGetWindowAttributes(display, own, &own_attributes) && own_attributes.map_state == IsViewable &&
      XTranslateCoordinates(display, own, root, 0, 0, &own_x, &own_y, &child) &&
      XQueryTree(display, root, &found_root, &parent, &children, &count)) {
    // The root's children come bottom first: those after our own are above it.
    std::vector<ScreenRect> above;
    bool past_own = false;
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == top) {
        past_own = true;
        continue;
      }
      XWindowAttributes attributes{};
      if (!past_own || !XGetWindowAttributes(display, children[i], &attributes)) continue;
      if (!hides_what_is_below(display, children[i], attributes)) continue;
      above.push_back({attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                       attributes.height + 2 * attributes.border_width});
    }
    XWindowAttributes root_attributes{};
    if (past_own && XGetWindowAttributes(display, root, &root_attributes)) {
      covered = fully_covered({own_x, own_y, own_attributes.width, own_attributes.height},
                              {0, 0, root_attributes.width, root_attributes.height}, above);
    }
  }
  if (children) XFree(children);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  if (covered != covered_) {
    covered_ = covered;
    on_change_(covered);
  }
}

}  // namespace nookling::shell::gtk
