#include "relay/provisioning.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "relay/random_ids.h"
#include "relay/relay_core.h"

namespace nookling::relay {

DeviceKeys::~DeviceKeys() {
  if (!seed.empty()) OPENSSL_cleanse(seed.data(), seed.size());
}

Expected<DeviceKeys> generate_device_keys() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                          EVP_PKEY_free);
  if (!key) return fail("cannot generate an Ed25519 key");
  DeviceKeys keys;
  keys.seed.resize(32);
  keys.public_key.resize(32);
  std::size_t seed_length = 32, public_length = 32;
  if (EVP_PKEY_get_raw_private_key(key.get(), keys.seed.data(), &seed_length) != 1 || seed_length != 32 ||
      EVP_PKEY_get_raw_public_key(key.get(), keys.public_key.data(), &public_length) != 1 || public_length != 32)
    return fail("cannot read the generated Ed25519 key");
  return keys;
}

std::vector<unsigned char> key_document(const DeviceKeys& keys) {
  // Fixed lengths throughout, so the DER is written out directly.
  std::vector<unsigned char> der = {
      0x30, 0x51,                                // SEQUENCE, 81 bytes
      0x02, 0x01, 0x01,                          // version 1: the public key is present
      0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70,  // AlgorithmIdentifier { 1.3.101.112 }
      0x04, 0x22, 0x04, 0x20,                    // OCTET STRING { OCTET STRING (32) }
  };
  der.insert(der.end(), keys.seed.begin(), keys.seed.end());
  der.insert(der.end(), {0x81, 0x21, 0x00});  // [1] IMPLICIT BIT STRING, no unused bits
  der.insert(der.end(), keys.public_key.begin(), keys.public_key.end());
  return der;
}

Expected<ProvisionedDevice> provision_device(Storage& storage, access::CredentialStore& store,
                                             const access::CredentialEntry& entry, const ProvisionRequest& request) {
  auto existing = store.read(entry);
  if (!existing) return fail("cannot read the credential store: " + existing.error());
  if (existing.value() && !request.replace)
    return fail("a device record for this profile and service already exists; pass --replace to overwrite it");

  auto keys = generate_device_keys();
  if (!keys) return fail(keys.error());
  std::string token = random_hex(32);

  DeviceRow device;
  device.id = random_uuid();
  device.public_key = keys.value().public_key;
  device.token_hash = sha256_hex(token);
  device.label = request.label;
  device.created = system_now();
  if (auto added = storage.add_device(device); !added) return fail(added.error());

  std::vector<unsigned char> document = key_document(keys.value());
  std::string record = nlohmann::json{{"privateKey", hex_encode(document)}, {"token", token}}.dump();
  OPENSSL_cleanse(document.data(), document.size());
  Status written = store.write(entry, record);
  OPENSSL_cleanse(record.data(), record.size());
  OPENSSL_cleanse(token.data(), token.size());
  if (!written) {
    (void)storage.remove_device(device.id);
    return fail("cannot write the device record: " + written.error());
  }
  return ProvisionedDevice{device.id};
}

}  // namespace nookling::relay
