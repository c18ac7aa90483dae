#pragma once
// The host of a URL: domains (mapped to ASCII), IPv4 and IPv6 addresses and opaque hosts,
// parsed and serialised the way URLs in browsers treat them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling::url {

using Ipv6Pieces = std::array<std::uint16_t, 8>;

// A host as it stands in a URL's authority (percent-encoded, maybe bracketed), parsed and
// serialised: "[" + compressed IPv6 + "]", dotted IPv4, a lower-case ASCII domain, or for
// non-special schemes (`opaque`) the host kept as written with controls percent-encoded.
Expected<std::string> parse_host(std::string_view input, bool opaque);

// The URL forms of IPv4: one to four parts, each decimal, octal (leading 0) or hex (0x),
// the last part filling the remaining bytes ("127.1", "0x7f.1", "2130706433").
Expected<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// IPv6 text without brackets, with "::" compression and an optional dotted IPv4 tail.
Expected<Ipv6Pieces> parse_ipv6(std::string_view input);
// Lower-case hex pieces, the first longest run of two or more zero pieces written as "::".
std::string serialize_ipv6(const Ipv6Pieces& address);

// A domain (UTF-8) mapped to its ASCII form: UTS #46 non-transitional processing through
// libidn2, then refused when empty or when it holds a code point that cannot stand in a domain.
Expected<std::string> domain_to_ascii(std::string_view domain);

}  // namespace nookling::url
