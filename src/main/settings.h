#pragma once
// The persisted settings of one profile (settings.json) and its reader.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace nookling {

// The file's name in the per-profile data directory.
inline constexpr std::string_view kSettingsFileName = "settings.json";
// A larger file is not one the program wrote (it writes about a hundred bytes): it is read as
// invalid, without reading it.
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

// The range of the pet's opacity: what a loaded value is clamped to and what pet_opacity accepts.
inline constexpr double kMinOpacity = 0.3;
inline constexpr double kMaxOpacity = 1.0;

struct Settings {
  std::string server;       // normalised relay service address (validate_server)
  bool hidden = false;      // the pet window is hidden
  double opacity = 1.0;     // 0.3 to 1.0 once loaded
  bool interactive = true;  // false: mouse pass-through on the pet window
};

// The built-in relay service address (a build setting): what a missing, invalid or refused
// address in settings.json falls back to.
std::string_view default_server_address();

// Reads settings.json leniently: any problem falls back to the defaults. Never fails, never writes.
Settings load_settings(const std::filesystem::path& settings_file);

// The compact JSON text of settings.json, members in declaration order.
std::string settings_json(const Settings& settings);

}  // namespace nookling
