#pragma once
// The websocket address of a relay service address: the first "http" becomes "ws" and "/ws"
// is appended ("https://relay.example:8443" -> "wss://relay.example:8443/ws").
#include <cstdint>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling {

struct WebSocketAddress {
  std::string text;  // the whole address, as the rule makes it
  bool secure = false;  // "wss"
  std::string host;  // for name resolution and certificate checks: an IPv6 literal without brackets
  std::string host_header;  // host as written, with ":port" when one was written
  std::uint16_t port = 0;
  std::string target;  // the path: always "/ws" for a stored service address
};

std::string websocket_address_text(std::string_view server);

// The address split for connecting. Fails (with no text of its own: the caller reports an
// unusable address) unless the scheme is "ws" or "wss" and a host is present.
Expected<WebSocketAddress> parse_websocket_address(std::string_view text);

}  // namespace nookling
