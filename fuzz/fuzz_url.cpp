// The URL parser, the host parsers and the relay service address check on any text: no fault,
// and what they produce reads back as itself.
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/url/server_address.h"
#include "src/url/url_host.h"
#include "src/url/whatwg_url.h"

// Gives the same text to each parser in turn. Text that a parser refuses is passed over; only
// accepted text has to survive the round trip. Each result is tested before its value is read, so
// a second parse that fails counts as a broken property too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nookling;
  using fuzz::require;
  const std::string_view text = fuzz::as_text(data, size);

  if (auto parsed = url::parse_url(text)) {
    const std::string& href = parsed.value().href;
    auto again = url::parse_url(href);
    require(again && again.value().href == href, "a serialised URL parses to itself");
  }

  if (auto address = validate_server(text)) {
    auto again = validate_server(address.value());
    require(again && again.value() == address.value(), "a normalised service address is accepted as it is");
  }

  (void)read_ip_address(text);
  // No result is compared here: the host parser only has to return, with the flag either way.
  for (bool opaque : {false, true}) (void)url::parse_host(text, opaque);
  if (auto ipv4 = url::parse_ipv4(text)) {
    // Values are compared, not texts, since the input may be spelled differently from the
    // serialised form.
    auto again = url::parse_ipv4(url::serialize_ipv4(ipv4.value()));
    require(again && again.value() == ipv4.value(), "a serialised IPv4 address parses to itself");
  }
  if (auto ipv6 = url::parse_ipv6(text)) {
    auto again = url::parse_ipv6(url::serialize_ipv6(ipv6.value()));
    require(again && again.value() == ipv6.value(), "a serialised IPv6 address parses to itself");
  }
  return 0;
}
