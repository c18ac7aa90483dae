/*
 * Builds page addresses on one origin and tests addresses against it by exact, case-sensitive
 * prefix.
 */
#include "src/shell/gtk/own_origin.h"

namespace nookling::shell::gtk {

std::string page_url(std::string_view page) {
  std::string url(kOrigin);
  // An empty page yields the bare root, and "index.html" gains the slash it lacks.
  if (page.empty() || page.front() != '/') url += '/';
  url += page;
  return url;
}

bool is_own_origin(std::string_view uri) {
  if (uri.substr(0, kOrigin.size()) != kOrigin) return false;
  auto rest = uri.substr(kOrigin.size());
  // "nookling://localhost.evil" or "nookling://localhost:1/" are other origins.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace nookling::shell::gtk
