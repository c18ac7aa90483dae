#pragma once
// An absolute URL parsed and serialised as browsers do (the WHATWG URL Standard), written here
// so the address check does not depend on a browser engine. Relative references are not taken:
// there is never a base URL.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling::url {

struct Url {
  std::string scheme;    // lower case, without ":"
  std::string username;  // percent-encoded; empty when none
  std::string password;  // percent-encoded; empty when none
  // Serialised host: domain, dotted IPv4, "[IPv6]", opaque host, or "" (an empty host, as in
  // "file:///"); nullopt when the URL has no authority at all ("mailto:x", "foo:/x").
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // nullopt when absent or equal to the scheme's default
  std::string path;                   // serialised: "/a/b" or, for an opaque path, the text itself
  bool opaque_path = false;           // "mailto:x", "javascript:..."
  std::optional<std::string> query;     // without "?"; "" for a lone "?"
  std::optional<std::string> fragment;  // without "#"; "" for a lone "#"
  std::string href;                     // the whole URL serialised

  bool special() const;
};

// The schemes with an authority of their own and a default port (http, https, ws, wss, ftp, file).
bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Parses `input` (UTF-8; malformed sequences read as U+FFFD) as an absolute URL. The error
// says briefly why the text is not a URL.
Expected<Url> parse_url(std::string_view input);

}  // namespace nookling::url
