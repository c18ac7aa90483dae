#pragma once
// What the GTK shell needs from the program's configuration: identity, the window table, how
// to serve a page request and which shell commands a window may call. main() fills it from the
// built-in configuration; tests fill it with their own pages.
#include <string>
#include <functional>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "base/expected.h"

namespace nookling::shell::gtk {

struct ShellOptions {
  config::PackageIdentity identity;
  std::vector<config::WindowConfig> windows;
  // Answers a request of a page: the URL path with its query, e.g. "/index.html?view=pet".
  std::function<Expected<config::ServedAsset>(std::string_view request_path)> serve;
  // Admits a shell command ("plugin:<group>|<command>") for a window label, or gives the refusal.
  std::function<Status(std::string_view command, std::string_view label)> admit_shell_command;
  // The profile the program runs under: the pages' storage (local storage, caches) lives in
  // its data directory. Empty: nothing the pages store persists.
  std::string profile;
  // The one address outside the program that the panel may open, by a link the user clicks,
  // in the user's web browser (the maker's download page). Empty: none.
  std::string browser_page;
  // Lets the WebDriver session that started the program drive its pages (end-to-end tests).
  bool allow_automation = false;
};

}  // namespace nookling::shell::gtk
