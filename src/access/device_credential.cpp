/*
 * Takes the key and the token out of a device record and overwrites the strings in the rest.
 * load_device_credential reads the record and hands it to the constructor, which loads the key and
 * moves the token out before it wipes.
 */
#include "src/access/device_credential.h"

#include <openssl/crypto.h>

#include "src/access/device_record.h"

namespace nookling::access {
namespace {

void wipe(std::string& text) {
  // A plain memset could be optimised away just before the memory is freed; OPENSSL_cleanse is
  // not.
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

}  // namespace

void wipe_strings(nlohmann::json& value) {
  if (value.is_string()) {
    wipe(value.get_ref<std::string&>());
  } else if (value.is_array()) {
    for (auto& item : value) wipe_strings(item);
  } else if (value.is_object()) {
    nlohmann::json::object_t& members = value.get_ref<nlohmann::json::object_t&>();
    // Values go first, since the loop below destroys each one together with its node.
    for (auto& [name, member] : members) wipe_strings(member);
    // Member names are const inside the object: take each out to wipe it.
    while (!members.empty()) {
      auto node = members.extract(members.begin());
      wipe(node.key());
    }
  }
}

DeviceCredential::DeviceCredential(nlohmann::json record)
    : key_(load_device_key(record)),
      token_(record.is_object() && record.contains("token") ? std::move(record.at("token")) : nlohmann::json(nullptr)) {
  wipe_strings(record);
}

DeviceCredential::DeviceCredential(DeviceCredential&& other) noexcept
    : key_(std::move(other.key_)), token_(std::move(other.token_)) {}

DeviceCredential::~DeviceCredential() { wipe_strings(token_); }

Expected<std::string> DeviceCredential::sign_challenge(std::string_view nonce) const {
  // The qualifier is needed because this member's name hides the free function.
  return access::sign_challenge(key_, nonce);
}

Expected<DeviceCredential> load_device_credential(CredentialStore& store, std::string_view server,
                                                  std::string_view profile) {
  auto record = load_device_record(store, server, profile);
  if (!record) return Error{record.error()};
  return DeviceCredential(std::move(record).value());
}

}  // namespace nookling::access
