/*
 * Takes a request from text to answer: parse_frame() reads it, handle_request() checks it and runs
 * the op's handler, and the result or refusal is built as JSON for frame_text() to write. Failed
 * checks and handlers' refusals both leave through refusal_message(), so each gets a trace id and
 * a log line.
 */
#include "relay/core/requests.h"


#include "relay/core/catalogue.h"
#include "relay/core/error_codes.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_log.h"
#include "relay/core/request_rules.h"
#include "base/json_text.h"

namespace nookling::relay {

using nlohmann::json;

std::optional<json> parse_frame(std::string_view text) {
  // Nesting counted before the parser sees the text, with the relay's own tighter limit.
  if (!nests_within(text, kFrameNestingMax)) return std::nullopt;
  // The false turns exceptions off: bad text comes back as a discarded value instead.
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string frame_text(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

json result_message(const std::string& rid, json answer) {
  // An answer that is not an object is dropped and leaves a bare result. The members below are set
  // last, so a handler's own `type`, `rid` or `ok` is overwritten.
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
  // Without a usable text rid the member is left out, and the client cannot match the refusal to a
  // request.
  if (!rid.empty()) message["rid"] = rid;
  return message;
}

json handle_request(Relay& relay, const Caller& caller, const json& message) {
  const std::string& device = caller.device;
  CheckedRequest checked = check_request(relay.catalogue, message);
  if (checked.refusal) return refusal_message(checked.rid, *checked.refusal, checked.op, device);
  // check_request lets through only offered ops of the catalogue.
  Answer answer = relay.catalogue.find(checked.op)->handle(relay, caller, message);
  if (!answer) return refusal_message(checked.rid, answer.error(), checked.op, device);
  return result_message(checked.rid, std::move(answer).value());
}

}  // namespace nookling::relay
