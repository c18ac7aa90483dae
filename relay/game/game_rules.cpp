/*
 * Draws a game's questions at random and checks the form of an answer request. The draw takes its
 * random numbers from uniform_below, which needs a bound of at least 1.
 */
#include "relay/game/game_rules.h"

#include <cstring>
#include <vector>

#include "relay/game/question_ids.h"
#include "relay/core/random_ids.h"
#include "relay/core/request_rules.h"
#include "relay/core/text_rules.h"

namespace nookling::relay::game {

using nlohmann::json;

// Also keeps the bound in pick_questions, the bank's size less i, at 1 or more.
static_assert(kQuestionIds.size() >= kRounds, "the question bank needs a question for every round");

namespace {

// Uniform in [0, bound), from the system's generator, without modulo bias.
std::uint32_t uniform_below(std::uint32_t bound) {
  // The largest multiple of bound that fits. For bound 10 it is 4294967290, so the six values from
  // there up are drawn again and each remainder stays equally likely.
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  while (true) {
    auto bytes = random_bytes(sizeof(std::uint32_t));
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    if (value < limit) return value % bound;
  }
}

bool is_whole_within(const json& m, const char* key, std::int64_t max) {
  if (!m.contains(key) || !is_integer(m[key])) return false;
  double value = m[key].get<double>();
  return value >= 0 && value <= static_cast<double>(max);
}

}  // namespace

std::array<std::string, kRounds> pick_questions() {
  std::vector<std::string_view> ids(kQuestionIds.begin(), kQuestionIds.end());
  std::array<std::string, kRounds> picked;
  for (std::size_t i = 0; i < kRounds; ++i) {
    // Picks from position i onwards: after round 0 has swapped its id to the front, round 1 cannot
    // draw that position again.
    auto j = i + uniform_below(static_cast<std::uint32_t>(ids.size() - i));
    std::swap(ids[i], ids[j]);
    picked[i] = std::string(ids[i]);
  }
  return picked;
}

bool answer_rule(const json& m) {
  return has_only(m, {"op", "rid", "id", "round", "choice"}) && m.contains("id") && m["id"].is_string() &&
         is_uuid(m["id"].get_ref<const std::string&>()) && is_whole_within(m, "round", kRounds - 1) &&
         is_whole_within(m, "choice", kChoices - 1);
}

}  // namespace nookling::relay::game
