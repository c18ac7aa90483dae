/*
 * Gives access to two byte arrays that are defined in another object, without copying them.
 */
#include "src/shell/gtk/embedded_resources.h"

namespace nookling::shell::gtk {

namespace embedded {
extern const unsigned char bridge_script[];
extern const std::size_t bridge_script_size;
extern const unsigned char app_icon[];
extern const std::size_t app_icon_size;
}  // namespace embedded

// The size is not passed on, so callers find the end by the terminating NUL.
const char* bridge_script() { return reinterpret_cast<const char*>(embedded::bridge_script); }

std::span<const unsigned char> app_icon_png() { return {embedded::app_icon, embedded::app_icon_size}; }

}  // namespace nookling::shell::gtk
