#include "relay/core/requests.h"

#include <unordered_map>

#include "relay/actions/action_ops.h"
#include "relay/days/day_ops.h"
#include "relay/diagnostics/diagnostic_ops.h"
#include "relay/core/error_codes.h"
#include "relay/game/game_ops.h"
#include "relay/pairing/pairing.h"
#include "relay/pet/pet_ops.h"
#include "relay/places/place_ops.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_log.h"
#include "relay/core/request_rules.h"
#include "relay/room/room_ops.h"
#include "relay/status/status_ops.h"
#include "src/base/json_text.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

using Handler = Answer (*)(Relay&, const std::string&, const json&);

const std::unordered_map<std::string_view, Handler>& handlers() {
  static const std::unordered_map<std::string_view, Handler> table = {
      {"pair.create", pair_create},     {"pair.confirm", pair_confirm},
      {"pair.reject", pair_reject},     {"pair.cancel", pair_cancel},     {"pair.revoke", pair_revoke},
      {"dnd.set", dnd_set},             {"receive.set", receive_set},     {"profile.set", profile_set},
      {"profile.quick", profile_quick}, {"action.send", action_send},     {"action.ack", action_ack},
      {"letter.delete", letter_delete},   {"telemetry.record", telemetry_record},
      {"telemetry.preference", telemetry_preference}, {"diagnostic.report", diagnostic_report},
      // The shared room
      {"room.preferences", room_preferences}, {"chat.send", chat_send},     {"chat.delete", chat_delete},
      {"chat.locate", chat_locate},           {"chat.search", chat_search}, {"ai.ask", ai_ask},
      {"ai.assist", ai_assist},               {"memory.propose", memory_propose},
      {"memory.accept", memory_accept},       {"memory.delete", memory_delete},
      {"task.create", task_create},           {"task.invite", task_invite}, {"task.respond", task_respond},
      {"task.talk", task_talk},               {"task.share", task_share},   {"task.agree", task_agree},
      {"task.close", task_close},
      // Shared days
      {"day.add", day_add},                   {"day.accept", day_accept},   {"day.remove", day_remove},
      // The shared pet and the rapport game
      {"pet.adopt", pet_adopt},     {"pet.respond", pet_respond},   {"pet.care", pet_care},
      {"pet.decorate", pet_decorate}, {"pet.photo", pet_photo},     {"game.create", game_create},
      {"game.respond", game_respond}, {"game.cancel", game_cancel}, {"game.answer", game_answer},
      // Places and their weather
      {"place.set", place_set},               {"place.refresh", place_refresh},
  };
  return table;
}

}  // namespace

std::optional<json> parse_frame(std::string_view text) {
  // Nesting counted before the parser sees the text, with the relay's own tighter limit.
  if (!nests_within(text, kFrameNestingMax)) return std::nullopt;
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

json result_message(const std::string& rid, json answer) {
  json message = answer.is_object() ? std::move(answer) : json::object();
  message["type"] = "result";
  message["rid"] = rid;
  message["ok"] = true;
  return message;
}

json refusal_message(const std::string& rid, std::string_view code, std::string_view op, std::string_view device) {
  std::string trace = random_uuid();
  log_line("refused op=" + std::string(op.substr(0, kOpNameMax)) + " code=" + std::string(code) + " device=" +
           std::string(device) + " trace=" + trace);
  json message = {{"type", "result"}, {"ok", false}, {"error", code}, {"traceId", trace}};
  if (!rid.empty()) message["rid"] = rid;
  return message;
}

json handle_request(Relay& relay, const Caller& caller, const json& message) {
  const std::string& device = caller.device;
  CheckedRequest checked = check_request(message);
  if (checked.refusal) return refusal_message(checked.rid, *checked.refusal, checked.op, device);
  Answer answer = refuse(codes::kUnsupported);
  if (checked.op == "pair.request") {
    // Code guesses are counted by device and address, which outlive the connection.
    answer = pair_request_guarded(relay, device, caller.address, message);
  } else if (auto handler = handlers().find(checked.op); handler != handlers().end()) {
    answer = handler->second(relay, device, message);
  }
  if (!answer) return refusal_message(checked.rid, answer.error(), checked.op, device);
  return result_message(checked.rid, std::move(answer).value());
}

}  // namespace nookling::relay
