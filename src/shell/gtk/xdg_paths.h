#pragma once
// Where the program keeps its data, its runtime files and where the desktop is, by the XDG rules.
#include <filesystem>
#include <optional>
#include <string>

#include "base/expected.h"

namespace nookling::shell::gtk {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; then the identifier.
Expected<std::filesystem::path> app_data_dir(const std::optional<std::string>& xdg_data_home,
                                             const std::optional<std::string>& home,
                                             const std::string& identifier);
// The same from this process's environment.
Expected<std::filesystem::path> user_app_data_dir(const std::string& identifier);

// The folder for the user's runtime files (locks, sockets): $XDG_RUNTIME_DIR when it is an
// absolute path, else, as GLib does, the user's cache folder ($XDG_CACHE_HOME when absolute,
// else $HOME/.cache): private to the user, though it outlives the session.
Expected<std::filesystem::path> runtime_dir(const std::optional<std::string>& xdg_runtime_dir,
                                            const std::optional<std::string>& xdg_cache_home,
                                            const std::optional<std::string>& home);
// The same from this process's environment.
Expected<std::filesystem::path> user_runtime_dir();

// Where a file for the user's desktop goes:
// - the desktop folder GLib reports (XDG_DESKTOP_DIR of user-dirs.dirs, else $HOME/Desktop),
//   created when it is missing, as file managers do;
// - when that is the home folder itself (a desktop the user turned off), or cannot be created:
//   $HOME/Desktop when it exists, else the home folder.
// Fails only without an absolute home folder.
Expected<std::filesystem::path> desktop_dir(const std::optional<std::string>& special_desktop,
                                            const std::optional<std::string>& home);
// The same for this process: GLib's desktop folder and $HOME.
Expected<std::filesystem::path> user_desktop_dir();

}  // namespace nookling::shell::gtk
