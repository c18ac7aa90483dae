#pragma once
// The relay service address: the one check and normalisation of where the program connects.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/expected.h"

namespace nookling {

// The texts the user sees when an address is refused, in the order the rules are checked.
namespace server_address_errors {
inline constexpr std::string_view kNotAnAddress = "服务地址格式错误";
inline constexpr std::string_view kOnlySchemeHostPort = "服务地址只能包含协议、主机和端口";
inline constexpr std::string_view kMissingHost = "缺少主机名";
inline constexpr std::string_view kHttpsRequired = "公网必须使用 HTTPS；HTTP 仅限本机或私有局域网";
}  // namespace server_address_errors

using Ipv4Address = std::array<std::uint8_t, 4>;
using Ipv6Address = std::array<std::uint8_t, 16>;
using IpAddress = std::variant<Ipv4Address, Ipv6Address>;

// Reads a plain IP address text: dotted-decimal IPv4 ("10.0.0.1") or IPv6 ("fd12::1",
// "::ffff:127.0.0.1"), without brackets, port or zone; nullopt for anything else.
std::optional<IpAddress> read_ip_address(std::string_view text);

// Loopback and private networks: 10/8, 127/8, 172.16/12, 192.168/16, ::1 and fc00::/7.
// Not local: 0.0.0.0, ::, link-local, 100.64/10, and IPv4 written in IPv6 form.
bool is_local_address(const Ipv4Address& address);
bool is_local_address(const Ipv6Address& address);
bool is_local_address(const IpAddress& address);

// Accepts "scheme://host[:port]" with nothing after the host and port, HTTPS to any host and
// plain HTTP only to "localhost" or a local address. The result is the normalised address
// (lower-case scheme and host, canonical IP forms, default port dropped, no trailing "/");
// the error is one of server_address_errors.
Expected<std::string> validate_server(std::string_view address);

}  // namespace nookling
