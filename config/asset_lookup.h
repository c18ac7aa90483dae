#pragma once
// How a request path is mapped onto the asset table.
#include <string>
#include <string_view>
#include <vector>

namespace nookling::config {

inline constexpr std::string_view kStartPage = "/index.html";

// Percent-decodes `text`; malformed escapes stay as written, and byte sequences that are not
// valid UTF-8 after decoding become U+FFFD, one per maximal invalid subpart.
std::string percent_decode_lossy(std::string_view text);

// Replaces every invalid UTF-8 subsequence with U+FFFD.
std::string repair_utf8(std::string_view bytes);

// The table keys to try, in order, for a request path: the path without its query, decoded,
// without one trailing "/", "index.html" when empty; then the same with ".html" and with
// "/index.html" added. The start page is the caller's last resort and is not listed.
std::vector<std::string> asset_lookup_candidates(std::string_view request_path);

}  // namespace nookling::config
