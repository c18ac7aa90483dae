/*
 * Issues the challenge for a new connection and judges the message that answers it. verify_login
 * goes from shape checks on the message to the storage lookup and then the signature, so a
 * malformed login costs no query. No state is kept between calls: the caller holds the nonce and
 * must pass the one it sent.
 */
#include "relay/server/login.h"

#include <algorithm>
#include <optional>

#include "relay/core/error_codes.h"
#include "relay/core/random_ids.h"
#include "relay/core/request_rules.h"
#include "relay/core/text_rules.h"
#include "src/access/device_key.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

constexpr std::size_t kTokenMax = 256;

// The registered key, when it is an Ed25519 public key at all.
std::optional<access::Ed25519PublicKey> ed25519_key(const std::vector<unsigned char>& bytes) {
  access::Ed25519PublicKey key{};
  // The length test must come before the copy, which would run past the fixed array for a longer
  // key.
  if (bytes.size() != key.size()) return std::nullopt;
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// The limit counts bytes, not characters, and an empty string passes.
bool is_short_text(const json& message, const char* key, std::size_t max) {
  auto it = message.find(key);
  return it != message.end() && it->is_string() && it->get_ref<const std::string&>().size() <= max;
}

}  // namespace

std::string make_nonce() { return random_hex(32); }

json challenge_message(const std::string& nonce) { return {{"type", "auth.challenge"}, {"nonce", nonce}}; }

Expected<LoginGrant> verify_login(Storage& storage, std::string_view nonce, const json& message) {
  auto refuse = [](std::string_view code) { return fail(std::string(code)); };
  if (!message.is_object() || message.value("op", json()) != "auth") return refuse(codes::kInvalid);
  auto protocol = message.find("protocol");
  if (protocol == message.end() || !is_integer(*protocol)) return refuse(codes::kInvalid);
  // The protocol is judged before the exact member set, so a client of another version hears that
  // it must update even if its message has other members. Comparing as double avoids narrowing:
  // 4294967303 cast to a 32-bit int would pass as 7.
  if (protocol->get<double>() != kProtocolVersion) return refuse(codes::kUpdateRequired);
  if (!has_only(message, {"op", "platform", "protocol", "receive", "rid", "signature", "token", "version"}) ||
      message.value("rid", json()) != "auth" || !message.contains("receive") || !message["receive"].is_boolean() ||
      !is_short_text(message, "platform", 64) || !is_short_text(message, "version", 32))
    return refuse(codes::kInvalid);
  // 128 hex digits spell the 64 bytes of an Ed25519 signature.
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
  if (!device) return refuse(codes::kUnauthorized);
  auto public_key = ed25519_key(device->public_key);
  if (!public_key ||
      !access::verify_challenge_signature(*public_key, nonce, signature->get_ref<const std::string&>()))
    return refuse(codes::kUnauthorized);
  return LoginGrant{device->id, message["receive"].get<bool>()};
}

}  // namespace nookling::relay
