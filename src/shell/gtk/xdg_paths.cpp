#include "src/shell/gtk/xdg_paths.h"

#include <system_error>

namespace nookling::shell::gtk {

namespace fs = std::filesystem;

Expected<fs::path> app_data_dir(const std::optional<std::string>& xdg_data_home, const std::optional<std::string>& home,
                                const std::string& identifier) {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (xdg_data_home && !xdg_data_home->empty() && fs::path(*xdg_data_home).is_absolute()) {
    return fs::path(*xdg_data_home) / identifier;
  }
  if (home && !home->empty() && fs::path(*home).is_absolute()) {
    return fs::path(*home) / ".local" / "share" / identifier;
  }
  return fail("unknown path: neither XDG_DATA_HOME nor HOME is set");
}

Expected<fs::path> desktop_dir(const std::optional<std::string>& special_desktop, const std::optional<std::string>& home) {
  std::error_code ignored;
  if (special_desktop && !special_desktop->empty()) {
    fs::path desktop(*special_desktop);
    bool is_home = home && fs::equivalent(desktop, fs::path(*home), ignored);
    if (!is_home) return desktop;
  }
  if (home && !home->empty()) {
    auto fallback = fs::path(*home) / "Desktop";
    if (fs::is_directory(fallback, ignored)) return fallback;
  }
  return fail("unknown path: no desktop folder");
}

}  // namespace nookling::shell::gtk
