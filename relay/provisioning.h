#pragma once
// Creating a device: a fresh Ed25519 key pair and login token, the public key and the token's
// hash registered in the relay's storage, and the device record written to the credential
// store under the entry the program reads at login. The secrets leave only through the store.
#include <string>

#include "relay/storage/storage.h"
#include "src/access/credential_store.h"
#include "base/expected.h"

namespace nookling::relay {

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
