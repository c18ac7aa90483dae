/*
 * Checks an http or https address by cutting it into scheme, authority, host and port, and returns
 * the first problem found with the address quoted in the message.
 */
#include "config/dev_url.h"

#include <charconv>
#include <string>

namespace nookling::config {

Status check_http_url(std::string_view url) {
  const auto invalid = [&](std::string_view why) { return fail("invalid URL \"" + std::string(url) + "\": " + std::string(why)); };
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return invalid("the scheme must be http or https");
  }
  const auto path_start = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, path_start);
  if (authority.find('@') != std::string_view::npos) return invalid("credentials are not allowed");
  std::string_view host = authority;
  // A colon counts as the port separator only if no "]" follows it: "[::1]:1420" splits into
  // "[::1]" and "1420", while "[::1]" stays whole.
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::string_view port = authority.substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so the end must be compared as well, or "80x" would
    // pass as 80.
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
      return invalid("bad port");
    }
  }
  if (host.empty()) return invalid("no host");
  for (const char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '-' || c == '[' || c == ']' || c == ':';
    if (!allowed) return invalid("bad host");
  }
  // The host is already restricted; this pass over the whole address also covers the path, query
  // and fragment.
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return invalid("blank or control character");
  }
  return {};
}

}  // namespace nookling::config
