// Shared days: the pair's dates, proposed by one partner and accepted by the other.
#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/days/day_ops.h"
#include "relay/days/day_rule.h"
#include "relay/days/day_store.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

bool day_add_rule(const json& m) {
  // Runs the full check but keeps only the verdict; day_add calls checked_day again to get the
  // trimmed form.
  return has_only(m, {"op", "rid", "day"}) && m.contains("day") && checked_day(m["day"]).has_value();
}

// Writes an empty array instead of leaving the member out, so `days` has the same type in both
// hooks.
void add_no_days(Relay&, json& state, const std::string&) { state["days"] = json::array(); }

void add_days(Relay& relay, json& state, const std::string&, const PairLink& link) {
  state["days"] = days_record(relay, link.pair);
}

}  // namespace

const Feature& days_feature() {
  // Each op pairs its rule with its handler. The accept and remove handlers read `id` as a string
  // without checking, so they depend on one_uuid having passed.
  static const Feature feature{
      .name = "days",
      .ops = {{"day.add", day_add_rule, day_add},
              {"day.accept", one_uuid("id"), day_accept},
              {"day.remove", one_uuid("id"), day_remove}},
      .migrate = migrate_days,
      .add_to_own_state = add_no_days,
      .add_to_state = add_days,
  };
  return feature;
}

}  // namespace nookling::relay
