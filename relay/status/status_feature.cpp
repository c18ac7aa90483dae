// A person's shared status and presence switches. The status is part of every `state`
// (relay/status/status_state.h); lapsed statuses go in the sweep.
#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/status/profile_rules.h"
#include "relay/status/status_ops.h"
#include "relay/status/status_state.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// The avatar may be left out, and profile_set then fills in a default; the other four members must
// be present. Any further key fails the record.
bool profile_record_rule(const json& p) {
  if (!p.is_object() || !has_only(p, {"avatar", "nickname", "color", "mood", "activity"})) return false;
  if (p.contains("avatar") && !is_word(p["avatar"], kAvatars)) return false;
  return p.contains("nickname") && is_text_within(p["nickname"], 1, kNicknameMax, true) && p.contains("color") &&
         is_word(p["color"], kColors) && p.contains("mood") && is_word(p["mood"], kMoods) &&
         p.contains("activity") && is_word(p["activity"], kActivities);
}

bool profile_set_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "profile", "duration"}) || !m.contains("profile") || !m.contains("duration"))
    return false;
  if (!profile_record_rule(m["profile"]) || !is_integer(m["duration"])) return false;
  // The minutes must equal an entry of the list exactly. Comparing as doubles means a huge number
  // simply matches nothing, where narrowing it to int first could turn it into another value.
  double minutes = m["duration"].get<double>();
  for (int allowed : kProfileDurations)
    if (minutes == allowed) return true;
  return false;
}

bool profile_quick_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "mood", "activity"})) return false;
  // With neither member the request would change nothing yet still restart the expiry in
  // profile_quick, so it is refused.
  if (!m.contains("mood") && !m.contains("activity")) return false;
  if (m.contains("mood") && !is_word(m["mood"], kMoods)) return false;
  return !m.contains("activity") || is_word(m["activity"], kActivities);
}

}  // namespace

const Feature& status_feature() {
  // Built once, on the first call, and shared after that. The handlers index into the request
  // unchecked, so each depends on the rule in its row having passed.
  static const Feature feature{
      .name = "status",
      .ops = {{"dnd.set", one_bool("value"), dnd_set},
              {"receive.set", one_bool("value"), receive_set},
              {"profile.set", profile_set_rule, profile_set},
              {"profile.quick", profile_quick_rule, profile_quick}},
      .sweep = expire_profiles,
      .add_to_own_state = add_own_status,
      .add_to_state = add_peer_status,
  };
  return feature;
}

}  // namespace nookling::relay
