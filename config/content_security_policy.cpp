/*
 * Copies a policy directive by directive, split at ";", and adds the sources at the end of
 * script-src, leaving all other text as written. A policy without that directive is an error.
 */
#include "config/content_security_policy.h"

#include <algorithm>

namespace nookling::config {

Expected<std::string> add_script_sources(std::string_view policy, std::span<const std::string_view> sources) {
  std::string result;
  bool found = false;
  std::size_t start = 0;
  while (start <= policy.size()) {
    const auto end = std::min(policy.find(';', start), policy.size());
    const std::string_view directive = policy.substr(start, end - start);
    result.append(directive);
    const auto name_start = directive.find_first_not_of(' ');
    if (name_start != std::string_view::npos) {
      const std::string_view rest = directive.substr(name_start);
      // The trailing space keeps longer names such as "script-src-elem" from matching; the bare
      // name covers a directive without sources.
      if (rest == "script-src" || rest.starts_with("script-src ")) {
        found = true;
        for (const auto source : sources) result.append(" ").append(source);
      }
    }
    if (end == policy.size()) break;
    result.push_back(';');
    start = end + 1;
  }
  if (!found) return fail("the page policy has no script-src directive");
  return result;
}

}  // namespace nookling::config
