#pragma once
// The rapport game's rules: three rounds of four answers each, questions from the shared bank,
// and how long the service keeps a game.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace nookling::relay::game {

inline constexpr std::size_t kRounds = 3;
inline constexpr std::int64_t kChoices = 4;
// An invitation, a game in play and a finished game's result each stay 24 hours after their
// last change of phase (the panel promises the 24 hours).
inline constexpr std::int64_t kKeepMs = 24LL * 60 * 60 * 1000;

inline constexpr std::string_view kInvited = "invited";
inline constexpr std::string_view kPlaying = "playing";
inline constexpr std::string_view kFinished = "finished";
inline constexpr std::string_view kDeclined = "declined";
inline constexpr std::string_view kCancelled = "cancelled";

// Three distinct ids of the bank, drawn at random.
std::array<std::string, kRounds> pick_questions();

// The catalogue's form of "game.answer": a game id, the round 0 to 2 and the choice 0 to 3.
bool answer_rule(const nlohmann::json& m);

}  // namespace nookling::relay::game
