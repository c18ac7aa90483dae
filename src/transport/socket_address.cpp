/*
 * Builds the websocket address text from a service address, and splits such a text into what a
 * connection needs: host for lookup, Host header, port and target. Parsing works from left to
 * right and returns an error at the first part it cannot accept.
 */
#include "src/transport/socket_address.h"

#include <charconv>

namespace nookling {

std::string websocket_address_text(std::string_view server) {
  std::string text(server);
  // Replacing just four letters leaves the "s" of "https" in place, so it becomes "wss".
  if (auto at = text.find("http"); at != std::string::npos) text.replace(at, 4, "ws");
  text += "/ws";
  return text;
}

Expected<WebSocketAddress> parse_websocket_address(std::string_view text) {
  WebSocketAddress address;
  address.text = std::string(text);
  std::string_view rest;
  if (text.starts_with("wss://")) {
    address.secure = true;
    rest = text.substr(6);
  } else if (text.starts_with("ws://")) {
    rest = text.substr(5);
  } else {
    return fail("not a websocket address");
  }
  const std::size_t path_at = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, path_at);
  address.target = path_at == std::string_view::npos ? "/" : std::string(rest.substr(path_at));
  if (authority.find('@') != std::string_view::npos) return fail("user information in address");
  address.host_header = std::string(authority);

  std::string_view port_text;
  if (authority.starts_with("[")) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("unterminated IPv6 literal");
    address.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(":")) return fail("bad port");
      port_text = after.substr(1);
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    // Without a colon the count is npos, which takes the whole authority as host.
    address.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
  }
  if (address.host.empty()) return fail("no host");

  address.port = address.secure ? 443 : 80;
  if (!port_text.empty()) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // The end check refuses trailing characters: "80a" stops at the "a". Zero and 65536 fail the
    // range check, so the cast below cannot truncate.
    if (error != std::errc() || end != port_text.data() + port_text.size() || value == 0 || value > 65535)
      return fail("bad port");
    address.port = static_cast<std::uint16_t>(value);
  }
  return address;
}

}  // namespace nookling
