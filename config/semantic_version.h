#pragma once
// A semantic version ("MAJOR.MINOR.PATCH[-PRE][+BUILD]"), as the package version is written.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling::config {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;  // empty when there is none
  std::string build;        // empty when there is none
  bool operator==(const SemanticVersion&) const = default;
};

Expected<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence as semantic versioning orders releases: negative when `a` comes before `b`, 0 when
// they rank alike (build metadata never counts), positive after. A pre-release comes before its
// release; pre-release identifiers compare numerically when both are numbers, else as text,
// numbers before text, a shorter list first.
int compare_precedence(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace nookling::config
