// Actions and letters between partners. Their table is the storage core's actions table; the
// mailbox goes out as `letters.sync` (relay/core/session_state.h), not as part of `state`.
#include "relay/actions/action_kinds.h"
#include "relay/actions/action_ops.h"
#include "relay/actions/drawing_rule.h"
#include "relay/core/feature.h"
#include "protocol/text_limits.h"
#include "relay/core/request_rules.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

bool action_send_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "id", "kind", "text", "drawing", "replyTo"})) return false;
  if (!is_uuid_member(m, "id") || !m.contains("kind") || !m["kind"].is_string()) return false;
  const ActionKind* kind = find_action_kind(m["kind"].get_ref<const std::string&>());
  if (!kind) return false;
  if (m.contains("replyTo") && !is_uuid_member(m, "replyTo")) return false;
  // Only notes carry a text, and a note without any text says nothing.
  if (m.contains("text") != kind->carries_text) return false;
  if (kind->carries_text && (!is_text_within(m["text"], 0, protocol::kNoteTextMax, false) ||
                              !is_text_within(m["text"], 1, protocol::kNoteTextMax, true)))
    return false;
  if (m.contains("drawing") != kind->carries_drawing) return false;
  return !kind->carries_drawing || is_valid_drawing(m["drawing"]);
}

bool action_ack_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "id", "phase"}) || !is_uuid_member(m, "id") || !m.contains("phase")) return false;
  const auto& phase = m["phase"];
  return phase.is_string() && (phase == "received" || phase == "shown");
}

}  // namespace

const Feature& actions_feature() {
  static const Feature feature{
      .name = "actions and letters",
      .ops = {{"action.send", action_send_rule, action_send},
              {"action.ack", action_ack_rule, action_ack},
              {"letter.delete", one_uuid("id"), letter_delete}},
      .sweep = expire_actions,
  };
  return feature;
}

}  // namespace nookling::relay
