#pragma once
// Where the program keeps its data and where the desktop is, by the XDG rules.
#include <filesystem>
#include <optional>
#include <string>

#include "src/base/expected.h"

namespace nookling::shell::gtk {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; then the identifier.
Expected<std::filesystem::path> app_data_dir(const std::optional<std::string>& xdg_data_home,
                                             const std::optional<std::string>& home,
                                             const std::string& identifier);

// The desktop folder GLib reports (XDG_DESKTOP_DIR of user-dirs.dirs) when it is set and is not
// the home folder itself (what GLib falls back to), else $HOME/Desktop when it exists.
Expected<std::filesystem::path> desktop_dir(const std::optional<std::string>& special_desktop,
                                            const std::optional<std::string>& home);

}  // namespace nookling::shell::gtk
