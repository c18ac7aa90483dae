/*
 * Carries a pairing from an eight-digit code to a stored pair, and later to its dissolution. One
 * device stores a code, the other turns it into a pending request, and both are shown the same
 * phrase; the owner then confirms or rejects, or the requester cancels. The pending request lives
 * in storage, so every step looks it up again and checks the caller's role in it. Writes come
 * before pushes, so a refused request tells neither device of a change.
 */
#include "relay/pairing/pairing.h"

#include <array>

#include "relay/actions/instant_actions.h"
#include "relay/core/error_codes.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_log.h"
#include "relay/core/session_state.h"
#include "relay/core/storage_failure.h"
#include "relay/pairing/pairing_guard.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// Sixteen divides 256 evenly, so a uniform byte picks each word equally often. A list of, say,
// fifteen words would favour the first one.
constexpr std::array<std::string_view, 16> kPhraseWords{
    "星星", "橘子", "小船", "云朵", "月亮", "雨伞", "樱桃", "灯塔",
    "松果", "海浪", "风铃", "蜂蜜", "信封", "枫叶", "柠檬", "贝壳"};

// Draws three words independently, so a word may repeat, and 16 * 16 * 16 = 4096 phrases are
// possible. Bytes 0, 17 and 35 give the indices 0, 1 and 3, hence 星星·橘子·云朵.
std::string verification_phrase() {
  std::string phrase;
  for (unsigned char byte : random_bytes(3)) {
    if (!phrase.empty()) phrase += "·";
    phrase += kPhraseWords[byte % kPhraseWords.size()];
  }
  return phrase;
}

// Success is answered with an empty object; the real news travels in the messages pushed beside
// it.
Answer stored(const Status& status) {
  if (status) return json::object();
  return storage_failure(status);
}

}  // namespace

// A device that is not the owner is called the requester without a check, so pass only one of the
// request's two sides. An empty reason leaves the member out.
json pending_message(const PairRequestRow* request, const std::string& device, std::string_view reason) {
  json message = {{"type", "pair.pending"}};
  if (request)
    message["request"] = {{"id", request->id},
                          {"role", request->owner == device ? "owner" : "requester"},
                          {"phrase", request->phrase}};
  if (!reason.empty()) message["reason"] = reason;
  return message;
}

// With no code the message has neither `code` nor `expires`, which is how a device learns that its
// code is gone.
json code_message(const std::optional<std::pair<std::string, std::int64_t>>& code) {
  json message = {{"type", "pair.code"}};
  if (code) {
    message["code"] = code->first;
    message["expires"] = code->second;
  }
  return message;
}

Answer pair_create(Relay& relay, const std::string& device, const json&) {
  if (relay.storage.pair_of(device)) return refuse(codes::kPaired);
  if (relay.storage.request_involving(device)) return refuse(codes::kWaiting);
  std::int64_t expires = relay.now() + relay.limits.code_ttl_ms;
  // Draws again when another device holds the code, and gives up with kCapacity after eight
  // collisions. A failed write ends the loop at once, since another code would not help.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string code = random_digits(8);
    // Drawing the code this device already holds is no collision: it is stored again with the new
    // expiry.
    if (auto owner = relay.storage.find_code(code); owner && owner->first != device) continue;
    if (auto status = relay.storage.set_code(device, code, expires); !status) return stored(status);
    relay.sessions.push(device, code_message(std::make_pair(code, expires)));
    return json::object();
  }
  return refuse(codes::kCapacity);
}

namespace {

Answer pair_request(Relay& relay, const std::string& device, const json& request) {
  if (relay.storage.pair_of(device)) return refuse(codes::kPaired);
  if (relay.storage.request_involving(device)) return refuse(codes::kWaiting);
  auto code = relay.storage.find_code(request["code"].get<std::string>());
  // An unknown code and a lapsed one get the same refusal, and pair_request_guarded counts both as
  // wrong codes. A code whose expiry equals now has lapsed.
  if (!code || code->second <= relay.now()) return refuse(codes::kCodeExpired);
  const std::string owner = code->first;
  if (owner == device) return refuse(codes::kInvalid);
  // Answered as an expired code too, so this attempt also counts as a failure; the kWaiting below
  // does not.
  if (relay.storage.pair_of(owner)) return refuse(codes::kCodeExpired);
  if (relay.storage.request_involving(owner)) return refuse(codes::kWaiting);

  // The phrase is drawn once and kept in the row, so both devices receive the same words to
  // compare.
  PairRequestRow row{random_uuid(), owner, device, verification_phrase(), relay.now() + relay.limits.request_ttl_ms};
  if (auto status = relay.storage.add_request(row); !status) return stored(status);
  // A code is good for one request; the requester's own code is moot while it waits.
  for (const auto& holder : {owner, device}) {
    // A device that held no code hears nothing about codes here.
    if (relay.storage.code_of(holder)) {
      (void)relay.storage.delete_code_of(holder);
      relay.sessions.push(holder, code_message(std::nullopt));
    }
  }
  relay.sessions.push(owner, pending_message(&row, owner));
  relay.sessions.push(device, pending_message(&row, device));
  return json::object();
}

}  // namespace

Answer pair_request_guarded(Relay& relay, const std::string& device, const std::string& address,
                            const json& request) {
  // The lock is tested before the code is looked at, so attempts made while locked are not counted
  // and cannot lengthen the lock-out.
  if (pairing_guard(relay).locked(relay.limits, device, address, relay.now())) {
    log_line("pairing attempts locked out device=" + device + " address=" + address);
    return refuse(codes::kRateLimit);
  }
  Answer answer = pair_request(relay, device, request);
  // Only this refusal uses up an attempt; being paired already or waiting costs nothing. A right
  // code does not reset the count.
  if (!answer && answer.error() == codes::kCodeExpired)
    pairing_guard(relay).count_failure(relay.limits, device, address, relay.now());
  return answer;
}

Answer pair_confirm(Relay& relay, const std::string& device, const json& request) {
  auto row = relay.storage.request(request["requestId"].get<std::string>());
  // The owner test keeps the requester from confirming its own request, and an unknown id gets the
  // same answer as somebody else's.
  if (!row || row->owner != device) return refuse(codes::kInvalid);
  // The sweep may not have reached this request yet, so its expiry is checked here as well, and
  // both sides are told just as the sweep would tell them.
  if (row->expires <= relay.now()) {
    (void)relay.storage.delete_request(row->id);
    relay.sessions.push(row->owner, pending_message(nullptr, row->owner, "expired"));
    relay.sessions.push(row->requester, pending_message(nullptr, row->requester, "expired"));
    return refuse(codes::kExpired);
  }
  // Both were unpaired when the request was made, but that may have changed while it waited.
  if (relay.storage.pair_of(row->owner) || relay.storage.pair_of(row->requester)) return refuse(codes::kPaired);
  auto pair = relay.storage.create_pair(row->owner, row->requester);
  if (!pair) return stored(fail(pair.error()));
  (void)relay.storage.delete_request(row->id);
  log_line("paired " + row->owner + " with " + row->requester + " as " + pair.value());
  for (const auto& side : {row->owner, row->requester}) {
    // The empty pending message goes first, so each side drops the request before its new state
    // and letters arrive.
    relay.sessions.push(side, pending_message(nullptr, side));
    push_state(relay, side);
    push_letters(relay, side);
  }
  return json::object();
}

// Expiry is not looked at: a lapsed request that is still stored can be rejected. Only the
// requester is given the reason.
Answer pair_reject(Relay& relay, const std::string& device, const json& request) {
  auto row = relay.storage.request(request["requestId"].get<std::string>());
  if (!row || row->owner != device) return refuse(codes::kInvalid);
  if (auto status = relay.storage.delete_request(row->id); !status) return stored(status);
  relay.sessions.push(row->owner, pending_message(nullptr, row->owner));
  relay.sessions.push(row->requester, pending_message(nullptr, row->requester, "rejected"));
  return json::object();
}

// The request carries no id, so the row is found by the device. The owner is refused here, since
// its way out is pair_reject.
Answer pair_cancel(Relay& relay, const std::string& device, const json&) {
  auto row = relay.storage.request_involving(device);
  if (!row || row->requester != device) return refuse(codes::kInvalid);
  if (auto status = relay.storage.delete_request(row->id); !status) return stored(status);
  relay.sessions.push(row->owner, pending_message(nullptr, row->owner));
  relay.sessions.push(row->requester, pending_message(nullptr, row->requester));
  return json::object();
}

// Either partner may dissolve the pair. The link is read beforehand because its pair and peer are
// still needed once the stored pair is gone.
Answer pair_revoke(Relay& relay, const std::string& device, const json&) {
  auto link = relay.storage.pair_of(device);
  if (!link) return refuse(codes::kNotPaired);
  if (auto status = relay.storage.dissolve_pair(link->pair); !status) return stored(status);
  instant_actions(relay).forget_pair(link->pair);
  log_line("pairing " + link->pair + " dissolved by " + device);
  for (const auto& side : {device, link->peer}) {
    relay.sessions.push(side, json{{"type", "pair.revoked"}});
    push_state(relay, side);
  }
  return json::object();
}

// One reading of the clock serves all three steps. Lapsed codes are announced to their owner
// alone, lapsed requests to both sides with a reason.
void expire_pairing(Relay& relay) {
  std::int64_t now = relay.now();
  pairing_guard(relay).prune(relay.limits, now);
  for (const auto& owner : relay.storage.expire_codes(now)) relay.sessions.push(owner, code_message(std::nullopt));
  for (const auto& row : relay.storage.expire_requests(now)) {
    relay.sessions.push(row.owner, pending_message(nullptr, row.owner, "expired"));
    relay.sessions.push(row.requester, pending_message(nullptr, row.requester, "expired"));
  }
}

}  // namespace nookling::relay
