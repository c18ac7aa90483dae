#pragma once
// The device's Ed25519 key and the login signature.
//
// The key is stored as a PKCS#8 version 2 document (RFC 5958 OneAsymmetricKey with the RFC 8410
// Ed25519 algorithm identifier) that carries the public key beside the 32-byte seed. OpenSSL 3.0
// does not read that form, so it is parsed here, strictly, and the key is rebuilt from the seed.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.h"

namespace nookling::access {

using Ed25519Seed = std::array<std::uint8_t, 32>;
using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// The seed is wiped from memory when a key pair goes.
struct DeviceKeyPair {
  Ed25519Seed seed{};
  Ed25519PublicKey public_key{};
  ~DeviceKeyPair();
};

// The key pair of a seed (the public key derived from it). "KEYCHAIN_ERROR" if the crypto
// library refuses the seed.
Expected<DeviceKeyPair> key_pair_from_seed(const Ed25519Seed& seed);

// A fresh key pair from the system's random source.
Expected<DeviceKeyPair> generate_device_key();

// The PKCS#8 version 2 document of a key pair (83 bytes: version 1, the Ed25519 algorithm
// identifier without parameters, the seed, the public key).
std::vector<std::uint8_t> encode_device_key(const DeviceKeyPair& key);

// Reads exactly the document encode_device_key writes; anything else, or a public key that does
// not belong to the seed, gives "KEYCHAIN_ERROR".
Expected<DeviceKeyPair> decode_device_key(std::span<const std::uint8_t> document);

// The key pair of a device record (its member `privateKey`, hexadecimal text of the document).
// No such member, or one that is not a string: kNoDeviceKey. A malformed key: "KEYCHAIN_ERROR".
Expected<DeviceKeyPair> load_device_key(const nlohmann::json& record);

// Pure Ed25519 (RFC 8032) over `message`.
Expected<Ed25519Signature> sign_ed25519(const DeviceKeyPair& key, std::span<const std::uint8_t> message);
bool verify_ed25519(const Ed25519PublicKey& public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> signature);

// The bytes the login signs: the login context text followed by the nonce text as received.
std::string login_signing_message(std::string_view nonce);

// Signs the challenge `nonce` (64 hexadecimal digits, else "PROOF_INVALID", checked before the
// key is looked at) with the record's key: 128 lowercase hexadecimal digits.
Expected<std::string> sign_challenge(const nlohmann::json& record, std::string_view nonce);
// The same with a key already loaded (load_device_key's result, its error included).
Expected<std::string> sign_challenge(const Expected<DeviceKeyPair>& key, std::string_view nonce);

// The relay side's check of a login signature (hexadecimal text) over a nonce.
bool verify_challenge_signature(const Ed25519PublicKey& public_key, std::string_view nonce,
                                std::string_view signature_hex);

}  // namespace nookling::access
