#pragma once
// What a login keeps of the device record: the key (or the error signing reports) and the
// token. They are taken out right after the record is read, the rest of the record is wiped
// and dropped, and the key and the token's text are wiped when the credential goes.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/access/credential_store.h"
#include "src/access/device_key.h"
#include "base/expected.h"

namespace nookling::access {

class DeviceCredential {
 public:
  // `record`: a device record as load_device_record gives it; wiped and dropped here.
  explicit DeviceCredential(nlohmann::json record);
  ~DeviceCredential();
  DeviceCredential(DeviceCredential&& other) noexcept;
  DeviceCredential& operator=(DeviceCredential&&) = delete;
  DeviceCredential(const DeviceCredential&) = delete;
  DeviceCredential& operator=(const DeviceCredential&) = delete;

  // The record's member "token"; null when it has none.
  const nlohmann::json& token() const { return token_; }
  // As sign_challenge over the record: the nonce is checked before the key is looked at.
  Expected<std::string> sign_challenge(std::string_view nonce) const;

 private:
  Expected<DeviceKeyPair> key_;
  nlohmann::json token_;
};

// Reads the record of one service address and profile (errors as load_device_record) and
// keeps only what the login needs of it.
Expected<DeviceCredential> load_device_credential(CredentialStore& store, std::string_view server,
                                                  std::string_view profile);

// Overwrites the bytes of every string in the value (member names too) before it is dropped.
void wipe_strings(nlohmann::json& value);

}  // namespace nookling::access
