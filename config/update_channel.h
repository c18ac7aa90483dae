#pragma once
// Where the updater looks for new releases and which key their packages must be signed with.
#include <string_view>

#include "config/app_context.h"
#include "base/expected.h"

namespace nookling::config {

inline constexpr std::string_view kUpdateManifestPath = "/downloads/updates/stable.json";

// Settings for the update site `host` ("name[:port]") and the minisign public key `public_key`
// (the base64 of the key document); fails when either is malformed.
Expected<UpdaterSettings> updater_settings(std::string_view host, std::string_view public_key);

}  // namespace nookling::config
