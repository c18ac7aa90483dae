#pragma once
// How a request path is mapped onto the asset table.
#include <string>
#include <string_view>
#include <vector>

namespace nookling::config {

inline constexpr std::string_view kStartPage = "/index.html";

// The table keys to try, in order, for a request path: the path without its query, decoded
// (malformed escapes stay as written; what is not UTF-8 afterwards becomes U+FFFD),
// without one trailing "/", "index.html" when empty; then the same with ".html" and with
// "/index.html" added. The start page is the caller's last resort and is not listed.
std::vector<std::string> asset_lookup_candidates(std::string_view request_path);

}  // namespace nookling::config
