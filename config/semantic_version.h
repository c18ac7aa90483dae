#pragma once
// A semantic version ("MAJOR.MINOR.PATCH[-PRE][+BUILD]"), as the package version is written.
#include <cstdint>
#include <string>
#include <string_view>

#include "src/base/expected.h"

namespace nookling::config {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;  // empty when there is none
  std::string build;        // empty when there is none
  bool operator==(const SemanticVersion&) const = default;
};

Expected<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace nookling::config
