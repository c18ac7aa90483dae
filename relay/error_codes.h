#pragma once
// The codes the relay answers refusals with. The client shows each through its message table;
// a code it lacks is shown as it stands.
#include <string_view>

#include "src/access/access_errors.h"

namespace nookling::relay::codes {

inline constexpr std::string_view kInvalid = "INVALID";                 // malformed or not applicable
inline constexpr std::string_view kUnsupported = "UNSUPPORTED";         // a protocol op this service does not offer
inline constexpr std::string_view kUnauthorized = "UNAUTHORIZED";       // unknown device or bad signature
inline constexpr std::string_view kProofInvalid = access::kProofInvalid;      // the login proof is not even well formed
inline constexpr std::string_view kUpdateRequired = access::kUpdateRequired;  // another protocol number
inline constexpr std::string_view kNotPaired = "NOT_PAIRED";
inline constexpr std::string_view kPaired = "PAIRED";
inline constexpr std::string_view kWaiting = "WAITING";
inline constexpr std::string_view kCodeExpired = "CODE_EXPIRED";
inline constexpr std::string_view kExpired = "EXPIRED";
inline constexpr std::string_view kOffline = "OFFLINE";
inline constexpr std::string_view kUnavailable = "UNAVAILABLE";
inline constexpr std::string_view kRateLimit = "RATE_LIMIT";
inline constexpr std::string_view kCapacity = "CAPACITY";  // also the answer to an internal failure

}  // namespace nookling::relay::codes
