#include "src/shell/gtk/xdg_paths.h"

#include <glib.h>

#include <cstdlib>
#include <system_error>

namespace nookling::shell::gtk {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// The XDG rules ignore an empty or relative path.
std::optional<fs::path> absolute_path(const std::optional<std::string>& text) {
  if (!text || text->empty() || !fs::path(*text).is_absolute()) return std::nullopt;
  return fs::path(*text);
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  if (fs::equivalent(a, b, ignored)) return true;
  // Neither may exist yet: compare the spelling, a trailing "/" aside.
  auto spelled = [](const fs::path& p) {
    auto normal = p.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
  };
  return spelled(a) == spelled(b);
}

// An existing folder, or one made now with its missing parents.
bool ensure_folder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  fs::create_directories(folder, error);
  return !error && fs::is_directory(folder, error);
}

}  // namespace

Expected<fs::path> app_data_dir(const std::optional<std::string>& xdg_data_home, const std::optional<std::string>& home,
                                const std::string& identifier) {
  if (auto data = absolute_path(xdg_data_home)) return *data / identifier;
  if (auto home_dir = absolute_path(home)) return *home_dir / ".local" / "share" / identifier;
  return fail("unknown path: neither XDG_DATA_HOME nor HOME is set");
}

Expected<fs::path> user_app_data_dir(const std::string& identifier) {
  return app_data_dir(env("XDG_DATA_HOME"), env("HOME"), identifier);
}

Expected<fs::path> runtime_dir(const std::optional<std::string>& xdg_runtime_dir,
                               const std::optional<std::string>& xdg_cache_home, const std::optional<std::string>& home) {
  if (auto runtime = absolute_path(xdg_runtime_dir)) return *runtime;
  if (auto cache = absolute_path(xdg_cache_home)) return *cache;
  if (auto home_dir = absolute_path(home)) return *home_dir / ".cache";
  return fail("unknown path: none of XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME is set");
}

Expected<fs::path> user_runtime_dir() { return runtime_dir(env("XDG_RUNTIME_DIR"), env("XDG_CACHE_HOME"), env("HOME")); }

Expected<fs::path> desktop_dir(const std::optional<std::string>& special_desktop, const std::optional<std::string>& home) {
  auto home_dir = absolute_path(home);
  if (!home_dir) return fail("unknown path: no home folder for the desktop");
  // A desktop folder the user configured but removed (or never had made) is made again, as
  // file managers do; "$HOME" itself means the user has no desktop folder.
  if (auto desktop = absolute_path(special_desktop); desktop && !same_folder(*desktop, *home_dir)) {
    if (ensure_folder(*desktop)) return *desktop;
  }
  std::error_code ignored;
  if (fs::is_directory(*home_dir / "Desktop", ignored)) return *home_dir / "Desktop";
  return *home_dir;
}

Expected<fs::path> user_desktop_dir() {
  // GLib's home: $HOME, else the user database's.
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  return desktop_dir(desktop ? std::optional<std::string>(desktop) : std::nullopt, std::string(g_get_home_dir()));
}

}  // namespace nookling::shell::gtk
