/*
 * Creates a device's key pair and token, registers the device in the relay's storage, then writes
 * the secrets to the credential store. An existing record is looked for before anything is
 * generated. The storage row goes in before the credential record, so a failed write is answered
 * by removing that row again.
 */
#include "relay/provisioning.h"

#include <openssl/crypto.h>

#include <nlohmann/json.hpp>

#include "relay/core/random_ids.h"
#include "relay/core/relay_core.h"
#include "src/access/device_key.h"
#include "src/access/hex.h"

namespace nookling::relay {
namespace {

// Clears a secret's bytes however the function that holds it returns.
template <class Bytes>
struct WipeOnExit {
  Bytes& bytes;
  // OPENSSL_cleanse is used because a plain memset just before the memory is released may be
  // optimised away.
  ~WipeOnExit() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};
template <class Bytes>
WipeOnExit(Bytes&) -> WipeOnExit<Bytes>;

}  // namespace

Expected<ProvisionedDevice> provision_device(Storage& storage, access::CredentialStore& store,
                                             const access::CredentialEntry& entry, const ProvisionRequest& request) {
  auto existing = store.read(entry);
  if (!existing) return fail("cannot read the credential store: " + existing.error());
  if (existing.value() && !request.replace)
    return fail("a device record for this profile and service already exists; pass --replace to overwrite it");

  auto keys = access::generate_device_key();
  if (!keys) return fail("cannot generate an Ed25519 key");
  std::string token = random_hex(32);
  std::vector<std::uint8_t> document = access::encode_device_key(keys.value());
  std::string record = nlohmann::json{{"privateKey", access::encode_hex(document)}, {"token", token}}.dump();
  // Declared after the buffers they refer to, so they are destroyed first, while the bytes still
  // exist, on each return below.
  WipeOnExit wipe_seed{keys.value().seed};
  WipeOnExit wipe_document{document};
  WipeOnExit wipe_record{record};
  WipeOnExit wipe_token{token};

  DeviceRow device;
  device.id = random_uuid();
  device.public_key.assign(keys.value().public_key.begin(), keys.value().public_key.end());
  // Storage gets only the hash; the token itself goes into the credential record.
  device.token_hash = sha256_hex(token);
  device.label = request.label;
  device.created = system_now();
  if (auto added = storage.add_device(device); !added) return fail(added.error());

  if (Status written = store.write(entry, record); !written) {
    (void)storage.remove_device(device.id);
    return fail("cannot write the device record: " + written.error());
  }
  return ProvisionedDevice{device.id};
}

}  // namespace nookling::relay
