#include "src/url/server_address.h"

#include <arpa/inet.h>


#include "src/url/whatwg_url.h"

namespace nookling {
namespace {

Error refuse(std::string_view text) { return Error{std::string(text)}; }

// The host as the URL serialises it, brackets of an IPv6 host taken off.
bool is_local_host(std::string_view host) {
  while (host.starts_with('[')) host.remove_prefix(1);
  while (host.ends_with(']')) host.remove_suffix(1);
  if (host == "localhost") return true;
  const auto address = read_ip_address(host);
  return address && is_local_address(*address);
}

}  // namespace

std::optional<IpAddress> read_ip_address(std::string_view text) {
  // inet_pton wants a C string; an embedded NUL must not cut the text short.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string terminated(text);
  Ipv4Address v4{};
  if (inet_pton(AF_INET, terminated.c_str(), v4.data()) == 1) return v4;
  Ipv6Address v6{};
  if (inet_pton(AF_INET6, terminated.c_str(), v6.data()) == 1) return v6;
  return std::nullopt;
}

bool is_local_address(const Ipv4Address& a) {
  return a[0] == 10 || a[0] == 127 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168);
}

bool is_local_address(const Ipv6Address& a) {
  constexpr Ipv6Address kLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return a == kLoopback || (a[0] & 0xFE) == 0xFC;
}

bool is_local_address(const IpAddress& address) {
  return std::visit([](const auto& a) { return is_local_address(a); }, address);
}

Expected<std::string> validate_server(std::string_view address) {
  namespace errors = server_address_errors;
  auto parsed = url::parse_url(address);
  if (!parsed) return refuse(errors::kNotAnAddress);
  const url::Url& u = parsed.value();
  // A path of slashes only ("https://host///") is an address typed with extra final "/":
  // they all go when the result is built below.
  const bool root_path = !u.path.empty() && u.path.find_first_not_of('/') == std::string::npos;
  if (!u.username.empty() || !u.password.empty() || u.query || u.fragment || !root_path) {
    return refuse(errors::kOnlySchemeHostPort);
  }
  // An empty host ("file:///", "foo:///") names no machine either.
  if (!u.host || u.host->empty()) return refuse(errors::kMissingHost);
  const bool allowed = u.scheme == "https" || (u.scheme == "http" && is_local_host(*u.host));
  if (!allowed) return refuse(errors::kHttpsRequired);
  std::string normalised = u.href;
  while (normalised.ends_with('/')) normalised.pop_back();
  return normalised;
}

}  // namespace nookling
