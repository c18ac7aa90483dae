#pragma once
// The device record: the JSON value stored as the secret of the device credential
// ({"privateKey": hex of the key document, "token": the login token}).
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/access/credential_store.h"
#include "base/expected.h"

namespace nookling::access {

// Reads the record of one service address and profile. No stored credential gives an empty
// object; a store failure, a secret that is not UTF-8, or one that is not exactly one JSON value
// (surrounding JSON white space allowed, a byte-order mark not) gives "KEYCHAIN_ERROR".
Expected<nlohmann::json> load_device_record(CredentialStore& store, std::string_view server,
                                            std::string_view profile);

// Parses the secret text of a credential as load_device_record does.
Expected<nlohmann::json> parse_device_record(std::string_view secret);

}  // namespace nookling::access
