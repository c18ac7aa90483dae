#pragma once
// The login: a device answers the connection's challenge nonce with its token and an Ed25519
// signature over the login context text followed by the nonce.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "relay/storage/storage.h"
#include "base/expected.h"

namespace nookling::relay {

inline constexpr int kProtocolVersion = 7;

struct LoginGrant {
  std::string device;
  bool receive = true;
};

// A fresh challenge: 64 lowercase hexadecimal digits.
std::string make_nonce();
nlohmann::json challenge_message(const std::string& nonce);

// Checks the login message against the nonce and the registered devices. The error text is
// the refusal code.
Expected<LoginGrant> verify_login(Storage& storage, std::string_view nonce, const nlohmann::json& message);

}  // namespace nookling::relay
