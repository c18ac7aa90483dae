#pragma once
// Creating a device: a fresh Ed25519 key pair and login token, the public key and the token's
// hash registered in the relay's storage, and the device record written to the credential
// store under the entry the program reads at login. The secrets leave only through the store.
#include <string>
#include <string_view>
#include <vector>

#include "relay/storage.h"
#include "src/access/credential_store.h"
#include "src/shell/expected.h"

namespace nookling::relay {

struct DeviceKeys {
  std::vector<unsigned char> seed;        // 32-byte Ed25519 private seed
  std::vector<unsigned char> public_key;  // 32 bytes
  ~DeviceKeys();
};

Expected<DeviceKeys> generate_device_keys();

// The key as a one-asymmetric-key document of version 2 that carries the public key as well:
// SEQUENCE { INTEGER 1, SEQUENCE { OID 1.3.101.112 }, OCTET STRING { OCTET STRING seed },
// [1] IMPLICIT BIT STRING public key }.
std::vector<unsigned char> key_document(const DeviceKeys& keys);

struct ProvisionRequest {
  std::string label;   // the program's profile name, kept for the operator
  bool replace = false;  // overwrite a device record already in the store
};

struct ProvisionedDevice {
  std::string device_id;
};

Expected<ProvisionedDevice> provision_device(Storage& storage, access::CredentialStore& store,
                                             const access::CredentialEntry& entry, const ProvisionRequest& request);

}  // namespace nookling::relay
