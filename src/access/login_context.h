#pragma once
// The fixed text that both the device and the relay service put before the challenge nonce
// when the login signature is made and checked: 17 printable ASCII characters and a line feed.
#include <string_view>

namespace nookling::access {

inline constexpr std::string_view kLoginContext = "nookling-login-v1\n";
static_assert(kLoginContext.size() == 18);

}  // namespace nookling::access
