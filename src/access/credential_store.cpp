/*
 * Derives the credential store entry for a server address and a profile. The address is hashed
 * exactly as given, so whoever writes and whoever reads must pass the same text: a trailing slash
 * alone leads to another entry.
 */
#include "src/access/credential_store.h"

#include <array>

#include <openssl/sha.h>

#include "src/access/hex.h"

namespace nookling::access {
namespace {

constexpr std::string_view kServicePrefix = "com.nookling.";
constexpr std::string_view kDeviceUser = "device";

std::string sha256_hex(std::string_view text) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return encode_hex(digest);
}

}  // namespace

CredentialEntry device_credential_entry(std::string_view server, std::string_view profile) {
  std::string service(kServicePrefix);
  service.append(profile).append(".").append(sha256_hex(server));
  return CredentialEntry{std::move(service), std::string(kDeviceUser)};
}

}  // namespace nookling::access
