#pragma once
// The program's own pages: the custom scheme the shell serves them from, and the one origin
// that may navigate, call commands and listen to events.
#include <string>
#include <string_view>

namespace nookling::shell::gtk {

inline constexpr std::string_view kScheme = "nookling";
inline constexpr std::string_view kOrigin = "nookling://localhost";

// The address a window loads for a page of the window table ("index.html?view=panel").
std::string page_url(std::string_view page);

// True when `uri` is on the program's own origin (scheme and host, no user info or port).
bool is_own_origin(std::string_view uri);

}  // namespace nookling::shell::gtk
