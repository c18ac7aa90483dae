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

// The shared room and its assistant.
inline constexpr std::string_view kRoomInvalid = "ROOM_INVALID";  // no such record here, or not yours, or not now
inline constexpr std::string_view kRoomLimit = "ROOM_LIMIT";      // a list of the room is full
inline constexpr std::string_view kFeatureRetired = "FEATURE_RETIRED";
inline constexpr std::string_view kAiNoContext = "AI_NO_CONTEXT";
inline constexpr std::string_view kAiUnconfigured = "AI_UNCONFIGURED";
inline constexpr std::string_view kAiPermission = "AI_PERMISSION";
inline constexpr std::string_view kAiAuth = "AI_AUTH";
inline constexpr std::string_view kAiBalance = "AI_BALANCE";
inline constexpr std::string_view kAiRateLimit = "AI_RATE_LIMIT";
inline constexpr std::string_view kAiUnavailable = "AI_UNAVAILABLE";
inline constexpr std::string_view kAiResponseInvalid = "AI_RESPONSE_INVALID";
inline constexpr std::string_view kAiQuota = "AI_QUOTA";
inline constexpr std::string_view kAiBusy = "AI_BUSY";
inline constexpr std::string_view kAiCancelled = "AI_CANCELLED";

// The shared pet and the rapport game.
inline constexpr std::string_view kPetAlreadyCared = "PET_ALREADY_CARED";  // this care was given today
inline constexpr std::string_view kMiniWait = "MINI_WAIT";                 // a game is still open

}  // namespace nookling::relay::codes
