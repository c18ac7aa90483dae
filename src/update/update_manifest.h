#pragma once
// The update manifest the channel serves (stable.json), read strictly: it is outside input,
// and the page's destination check and the package choice must read the very same entries.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/semantic_version.h"
#include "base/expected.h"

namespace nookling::update {

struct PlatformPackage {
  std::string url;
  std::string signature;  // base64 of the minisign signature file
};

struct UpdateManifest {
  std::string version_text;
  config::SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // as written; it parsed as an RFC 3339 date and time
  std::map<std::string, PlatformPackage> platforms;
};

// Reads the manifest: a JSON object without duplicate keys; `version` a semantic version;
// `notes` and `pub_date` text or null when present; `platforms` (when present) an object of
// objects whose `url` and `signature` are text. The top-level `url` and `signature` are never
// used for a package and need only be text when present.
Expected<UpdateManifest> parse_update_manifest(std::string_view text);

// The manifest as the page sees it: what was read, nothing else.
nlohmann::json manifest_json(const UpdateManifest& manifest);

// True for "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" with a real calendar date ("t",
// "z" and a space in place of "T" are taken too).
bool is_rfc3339_date_time(std::string_view text);

}  // namespace nookling::update
