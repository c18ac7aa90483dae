// The shared room: consents, chat, memories, icebreaker tasks and the assistant. Its `room`
// of each `state` also carries the shared pet (relay/pet/), which lives inside the room.
#include <array>
#include <string_view>

#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_ops.h"
#include "relay/room/room_state.h"
#include "relay/room/room_store.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// The presence test comes before m["query"], because reading a missing key of a const json is
// undefined. The lower bound of 0 lets an empty query pass the rule.
bool search_rule(const json& m) {
  return has_only(m, {"op", "rid", "query"}) && m.contains("query") &&
         is_text_within(m["query"], 0, room::kSearchQueryMax, true);
}

// Both flags have to come together: room_preferences reads each with get<bool>() and overwrites
// the stored pair of consents as a whole, so a request cannot change just one and leave the other
// out.
bool preferences_rule(const json& m) {
  return has_only(m, {"op", "rid", "chatAI", "tasks"}) && is_bool(m, "chatAI") && is_bool(m, "tasks");
}

// The assistant's "talk" jobs, which room_preferences looks for, are not in this list, so
// ai.assist cannot ask for one.
constexpr std::array<std::string_view, 3> kAssistPurposes{"memory", "dates", "recall"};

bool assist_rule(const json& m) {
  return has_only(m, {"op", "rid", "purpose"}) && m.contains("purpose") && is_word(m["purpose"], kAssistPurposes);
}

// The record depends on who looks at it, so each device's state needs its own call; one partner's
// result must not be reused for the other.
void add_room(Relay& relay, json& state, const std::string& device, const PairLink& link) {
  state["room"] = room_record(relay, device, link);
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. Each op
// joins its name, the rule its request must pass and its handler; handlers read members without
// checking them again, so a handler that reads a new member needs its rule changed too.
const Feature& room_feature() {
  static const Feature feature{
      .name = "room",
      .ops = {{"room.preferences", preferences_rule, room_preferences},
              {"chat.send", texts_rule({{"text", room::kMessageTextMax}}, true), chat_send},
              {"chat.delete", one_uuid("id"), chat_delete},
              {"chat.locate", one_uuid("id"), chat_locate},
              {"chat.search", search_rule, chat_search},
              {"ai.ask", texts_rule({{"question", room::kMessageTextMax}}), ai_ask},
              {"ai.assist", assist_rule, ai_assist},
              {"memory.propose", texts_rule({{"text", room::kMemoryTextMax}}), memory_propose},
              {"memory.accept", one_uuid("id"), memory_accept},
              {"memory.delete", one_uuid("id"), memory_delete},
              {"task.create", texts_rule({{"goal", room::kGoalTextMax}}), task_create},
              {"task.invite", texts_rule({{"goal", room::kGoalTextMax}}, true), task_invite},
              {"task.respond", texts_rule({}, true, "accept"), task_respond},
              {"task.talk", texts_rule({{"text", room::kMessageTextMax}}, true), task_talk},
              {"task.share", texts_rule({{"text", room::kShareTextMax}}, true), task_share},
              {"task.agree", texts_rule({{"text", room::kAgreementTextMax}}, true), task_agree},
              {"task.close", one_uuid("id"), task_close}},
      .migrate = migrate_room,
      .sweep = expire_room,
      .add_to_state = add_room,
  };
  return feature;
}

}  // namespace nookling::relay
