#pragma once
// The bare error codes of the device credential and the login signature. The login passes them
// on unchanged as its error text; the session window turns them into messages.
#include <string_view>

#include "protocol/protocol_words.h"

namespace nookling::access {

// The credential store failed, or the stored record or key is malformed.
inline constexpr std::string_view kKeychainError = "KEYCHAIN_ERROR";
// The login proof is malformed: a challenge nonce that is not 64 hexadecimal digits, or (at
// the service) a signature that is not 128.
inline constexpr std::string_view kProofInvalid = protocol::codes::kProofInvalid;
// The service speaks another protocol: its challenge is not one this device understands, or
// (from the service) the device's protocol number is not the service's.
inline constexpr std::string_view kUpdateRequired = protocol::codes::kUpdateRequired;
// The device record holds no private key: this device has not been provisioned for the
// profile and service address.
inline constexpr std::string_view kNoDeviceKey = "DEVICE_KEY_MISSING";

}  // namespace nookling::access
