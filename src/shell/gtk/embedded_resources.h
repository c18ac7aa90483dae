#pragma once
// Files compiled into the shell at build time (see CMakeLists.txt): the injected bridge script
// (built from ui/shell/injected.ts) and the application icon (icons/icon.png).
#include <cstddef>
#include <span>

namespace nookling::shell::gtk {

// NUL-terminated script text.
const char* bridge_script();
std::span<const unsigned char> app_icon_png();

}  // namespace nookling::shell::gtk
