/*
 * Checks a device's login. The service sends a nonce in a challenge, and the device answers with
 * its token and an Ed25519 signature over a fixed context text followed by that nonce.
 * verify_login checks the message's form, finds the device by the token's hash and verifies the
 * signature with the device's stored public key. The nonce passed in must be the one sent in the
 * challenge.
 */
#include "relay/login.h"

#include <openssl/evp.h>

#include <memory>

#include "relay/error_codes.h"
#include "relay/random_ids.h"
#include "relay/request_rules.h"
#include "relay/text_rules.h"
#include "src/access/login_context.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

constexpr std::size_t kTokenMax = 256;

// Expects checked hex digits, as any other character would yield a wrong byte without an error.
// "1f" becomes 1 << 4 | 15 = 31.
std::vector<unsigned char> hex_decode(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
  };
  std::vector<unsigned char> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
  return bytes;
}

// The limit counts bytes, not characters; a missing key fails, an empty text passes.
bool is_short_text(const json& message, const char* key, std::size_t max) {
  auto it = message.find(key);
  return it != message.end() && it->is_string() && it->get_ref<const std::string&>().size() <= max;
}

}  // namespace

std::string make_nonce() { return random_hex(32); }

json challenge_message(const std::string& nonce) { return {{"type", "auth.challenge"}, {"nonce", nonce}}; }

bool verify_signature(const std::vector<unsigned char>& public_key, std::string_view nonce,
                      const std::vector<unsigned char>& signature) {
  // The fixed Ed25519 sizes: 32 bytes for the raw key, 64 for the signature.
  if (public_key.size() != 32 || signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()), EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // No digest is named because Ed25519 does its own hashing; OpenSSL requires null here.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // The device must sign exactly this text. The prefix keeps a signature made over other data from
  // counting as a login.
  std::string signed_text = std::string(access::kLoginContext) + std::string(nonce);
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size()) == 1;
}

Expected<LoginGrant> verify_login(Storage& storage, std::string_view nonce, const json& message) {
  auto refuse = [](std::string_view code) { return fail(std::string(code)); };
  if (!message.is_object() || message.value("op", json()) != "auth") return refuse(codes::kInvalid);
  auto protocol = message.find("protocol");
  if (protocol == message.end() || !is_integer(*protocol)) return refuse(codes::kInvalid);
  // Compared before the other fields are checked, so a client of another protocol version is told
  // to update even if its message has other fields.
  if (protocol->get<double>() != kProtocolVersion) return refuse(codes::kUpdateRequired);
  // A missing token or signature passes this check and gets its own code below.
  if (!has_only(message, {"op", "platform", "protocol", "receive", "rid", "signature", "token", "version"}) ||
      message.value("rid", json()) != "auth" || !message.contains("receive") || !message["receive"].is_boolean() ||
      !is_short_text(message, "platform", 64) || !is_short_text(message, "version", 32))
    return refuse(codes::kInvalid);
  // 128 digits decode to the 64 bytes verify_signature asks for.
  auto signature = message.find("signature");
  if (signature == message.end() || !signature->is_string() ||
      !is_hex_digits(signature->get_ref<const std::string&>(), 128))
    return refuse(codes::kProofInvalid);
  auto token = message.find("token");
  if (token == message.end() || !token->is_string() || token->get_ref<const std::string&>().empty() ||
      token->get_ref<const std::string&>().size() > kTokenMax)
    return refuse(codes::kUnauthorized);

  // An unknown token and a wrong signature look the same from outside.
  auto device = storage.device_by_token_hash(sha256_hex(token->get_ref<const std::string&>()));
  if (!device || !verify_signature(device->public_key, nonce, hex_decode(signature->get_ref<const std::string&>())))
    return refuse(codes::kUnauthorized);
  return LoginGrant{device->id, message["receive"].get<bool>()};
}

}  // namespace nookling::relay
