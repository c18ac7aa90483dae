#pragma once
// The native state of one running instance, shared by the main thread and the workers.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/expected.h"
#include "base/guarded.h"
#include "src/main/settings.h"
#include "src/transport/relay_link.h"

namespace nookling {

struct Runtime {
  Runtime(std::filesystem::path settings_path, std::string profile, Settings loaded)
      : settings_path(std::move(settings_path)),
        profile(std::move(profile)),
        settings(loaded),
        interactive(loaded.interactive) {}

  const std::filesystem::path settings_path;
  const std::string profile;
  Guarded<nlohmann::json> snapshot;  // null until the first publish
  Guarded<Settings> settings;
  RelayLink link;  // the relay connection: socket_open, socket_send, socket_close and their tasks
  Guarded<bool> interactive;

  // The per-profile data directory: where settings.json and diagnostics.json live.
  std::filesystem::path data_dir() const { return settings_path.parent_path(); }
};

// Writes the runtime's current settings to settings_path. Error: the file layer's text.
Status save_settings(Runtime& runtime);

}  // namespace nookling
