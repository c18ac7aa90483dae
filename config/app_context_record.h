#pragma once
// The configuration record itself; only the config library sees its layout.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/app_context.h"
#include "config/embedded_assets.h"

namespace nookling::config {

// One embedded file's decoded bytes (or why it could not be decoded), made on its first request.
struct DecodedAsset {
  std::once_flag once;
  std::shared_ptr<const std::vector<std::uint8_t>> body;
  std::string error;
};

struct AppContext {
  PackageIdentity identity;
  SemanticVersion version;
  std::string dev_url;
  std::vector<WindowConfig> windows;
  std::string policy;       // as configured
  std::unordered_map<std::string_view, std::string> page_policies;  // by page: with its script's hash
  UpdaterSettings updater;
  ShellCommandTable shell_commands;
  EmbeddedAssets assets;
  std::unordered_map<std::string_view, const Asset*> assets_by_path;
  std::unique_ptr<DecodedAsset[]> decoded;  // by position in `assets`; filled while the record is shared
};

}  // namespace nookling::config
