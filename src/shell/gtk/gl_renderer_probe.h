#pragma once
// Asks the display's EGL for the GL renderer the web engine would composite with.
#include <optional>
#include <string>

#include <gdk/gdk.h>

namespace nookling::shell::gtk {

// GL_RENDERER of a throwaway OpenGL ES context on `display` (WebKit composites with EGL and
// OpenGL ES), or nullopt when EGL or such a context is not to be had. Nothing of it stays open.
std::optional<std::string> probe_gl_renderer(GdkDisplay* display);

}  // namespace nookling::shell::gtk
