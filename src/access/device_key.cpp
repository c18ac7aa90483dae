/*
 * Generates, encodes, decodes and uses Ed25519 key pairs through OpenSSL. Generation draws a
 * random seed and decoding copies one out of the stored document; both then call
 * key_pair_from_seed to derive the public half. To sign a login challenge, the nonce is checked,
 * the login context is put before it and the whole text is signed, and verification rebuilds the
 * same text. Failures come back as errors, or as false when verifying.
 */
#include "src/access/device_key.h"

#include <algorithm>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "src/access/access_errors.h"
#include "src/access/hex.h"
#include "src/access/login_context.h"

namespace nookling::access {
namespace {

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Error keychain_error() { return fail(std::string(kKeychainError)); }

// The document, byte for byte, with the seed and the public key left as zeros:
//   SEQUENCE {
//     INTEGER 1                                   -- version 2
//     SEQUENCE { OBJECT IDENTIFIER 1.3.101.112 }  -- id-Ed25519, no parameters
//     OCTET STRING { OCTET STRING <32-byte seed> }
//     [1] IMPLICIT BIT STRING <0 unused bits, 32-byte public key>
//   }
constexpr std::size_t kSeedOffset = 16;
constexpr std::size_t kPublicKeyOffset = 51;
constexpr std::size_t kDocumentSize = 83;
// The lengths depend on each other: 0x51 is the 81 bytes that follow the first two of 83, and 0x22
// is the 34 bytes of the inner header and seed, 2 + 32.
constexpr std::array<std::uint8_t, kSeedOffset> kPrefix = {
    0x30, 0x51,                                      // SEQUENCE, 81 bytes
    0x02, 0x01, 0x01,                                // INTEGER 1
    0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70,        // AlgorithmIdentifier id-Ed25519
    0x04, 0x22, 0x04, 0x20,                          // OCTET STRING { OCTET STRING (32) }
};
// 0x21 is 33: the byte counting unused bits, then the 32 key bytes.
constexpr std::array<std::uint8_t, 3> kPublicKeyHeader = {0x81, 0x21, 0x00};  // [1] BIT STRING
// Worked out, 16 + 32 + 3 = 51 and 51 + 32 = 83, so a changed header that no longer fits the
// offsets stops the build.
static_assert(kSeedOffset + 32 + kPublicKeyHeader.size() == kPublicKeyOffset);
static_assert(kPublicKeyOffset + 32 == kDocumentSize);

// The result is null when OpenSSL cannot make the key, so callers test it before use.
PkeyPtr private_key_of(const Ed25519Seed& seed) {
  return PkeyPtr(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()),
                 &EVP_PKEY_free);
}

}  // namespace

// Each copy of a pair wipes its own seed; the public half is no secret.
DeviceKeyPair::~DeviceKeyPair() { OPENSSL_cleanse(seed.data(), seed.size()); }

Expected<DeviceKeyPair> key_pair_from_seed(const Ed25519Seed& seed) {
  PkeyPtr pkey = private_key_of(seed);
  if (!pkey) return keychain_error();
  DeviceKeyPair pair{seed, {}};
  std::size_t length = pair.public_key.size();
  // length goes in as the buffer size and comes back as the bytes written, so a short key is
  // refused too.
  if (EVP_PKEY_get_raw_public_key(pkey.get(), pair.public_key.data(), &length) != 1 ||
      length != pair.public_key.size())
    return keychain_error();
  return pair;
}

Expected<DeviceKeyPair> generate_device_key() {
  Ed25519Seed seed{};
  // Any result but 1 means the bytes are not usable as randomness, and no key may be built from
  // them.
  if (RAND_bytes(seed.data(), static_cast<int>(seed.size())) != 1) return keychain_error();
  auto key = key_pair_from_seed(seed);
  OPENSSL_cleanse(seed.data(), seed.size());  // the key pair keeps the only copy
  return key;
}

// The order of the appends must match the offsets that decode_device_key reads from. The returned
// bytes contain the seed, so wiping them is up to the caller.
std::vector<std::uint8_t> encode_device_key(const DeviceKeyPair& key) {
  std::vector<std::uint8_t> document(kPrefix.begin(), kPrefix.end());
  document.insert(document.end(), key.seed.begin(), key.seed.end());
  document.insert(document.end(), kPublicKeyHeader.begin(), kPublicKeyHeader.end());
  document.insert(document.end(), key.public_key.begin(), key.public_key.end());
  return document;
}

Expected<DeviceKeyPair> decode_device_key(std::span<const std::uint8_t> document) {
  // DER has exactly one encoding of this structure, so a strict comparison of the fixed parts
  // rejects version 1 documents, other algorithms, parameters, attributes and trailing bytes.
  if (document.size() != kDocumentSize) return keychain_error();
  // This form of std::equal has no end for the document; the size check above keeps the reads in
  // bounds.
  if (!std::equal(kPrefix.begin(), kPrefix.end(), document.begin())) return keychain_error();
  if (!std::equal(kPublicKeyHeader.begin(), kPublicKeyHeader.end(), document.begin() + kSeedOffset + 32))
    return keychain_error();

  Ed25519Seed seed{};
  std::copy_n(document.begin() + kSeedOffset, seed.size(), seed.begin());
  auto derived = key_pair_from_seed(seed);
  // Wiping before the result is tested covers the failing path as well.
  OPENSSL_cleanse(seed.data(), seed.size());
  if (!derived) return derived;
  // A changed bit in the seed derives a different public key, so this catches damage that the
  // fixed parts cannot show.
  if (!std::equal(derived.value().public_key.begin(), derived.value().public_key.end(),
                  document.begin() + kPublicKeyOffset))
    return keychain_error();
  return derived;
}

Expected<DeviceKeyPair> load_device_key(const nlohmann::json& record) {
  if (!record.is_object()) return fail(std::string(kNoDeviceKey));
  auto member = record.find("privateKey");
  // A missing key and one that is not text both count as no key; text that is present but
  // malformed gives the decoding errors below.
  if (member == record.end() || !member->is_string()) return fail(std::string(kNoDeviceKey));
  // A whole document is 166 hexadecimal digits for 83 bytes. Valid hex of another length is turned
  // down by decode_device_key.
  auto bytes = decode_hex(member->get_ref<const std::string&>());
  if (!bytes) return Error{bytes.error()};
  auto key = decode_device_key(bytes.value());
  OPENSSL_cleanse(bytes.value().data(), bytes.value().size());  // the document holds the seed
  return key;
}

Expected<Ed25519Signature> sign_ed25519(const DeviceKeyPair& key, std::span<const std::uint8_t> message) {
  PkeyPtr pkey = private_key_of(key.seed);
  MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!pkey || !ctx) return keychain_error();
  Ed25519Signature signature{};
  std::size_t length = signature.size();
  // The digest argument is null because Ed25519 does its own hashing, and the message goes in with
  // one call because OpenSSL offers no piecewise signing for it.
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
      length != signature.size())
    return keychain_error();
  return signature;
}

bool verify_ed25519(const Ed25519PublicKey& public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> signature) {
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()),
               &EVP_PKEY_free);
  MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // A signature of the wrong length is simply not valid, just like one that does not match.
  if (!pkey || !ctx || signature.size() != Ed25519Signature{}.size()) return false;
  return EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

// Signer and verifier both build the message here, so a change to the context or the order
// invalidates signatures made before it. The nonce is added as text, not as decoded bytes, so the
// case of its digits matters.
std::string login_signing_message(std::string_view nonce) {
  std::string message(kLoginContext);
  message.append(nonce);
  return message;
}

namespace {

constexpr std::size_t kNonceLength = 64;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Expected<std::string> sign_challenge(const nlohmann::json& record, std::string_view nonce) {
  // Checking here as well as in the overload below spares decoding the key for a nonce that will
  // be refused.
  if (nonce.size() != kNonceLength || !is_hex_text(nonce)) return fail(std::string(kProofInvalid));
  return sign_challenge(load_device_key(record), nonce);
}

Expected<std::string> sign_challenge(const Expected<DeviceKeyPair>& key, std::string_view nonce) {
  // The nonce comes before the key, so a bad nonce with a missing key reports kProofInvalid.
  if (nonce.size() != kNonceLength || !is_hex_text(nonce)) return fail(std::string(kProofInvalid));
  if (!key) return Error{key.error()};
  const std::string message = login_signing_message(nonce);
  auto signature = sign_ed25519(key.value(), bytes_of(message));
  if (!signature) return Error{signature.error()};
  // The 64 signature bytes become 128 hexadecimal digits.
  return encode_hex(signature.value());
}

bool verify_challenge_signature(const Ed25519PublicKey& public_key, std::string_view nonce,
                                std::string_view signature_hex) {
  auto signature = decode_hex(signature_hex);
  // Text that is not hex gives false, so callers see one outcome for malformed and mismatching
  // signatures.
  if (!signature) return false;
  const std::string message = login_signing_message(nonce);
  return verify_ed25519(public_key, bytes_of(message), signature.value());
}

}  // namespace nookling::access
