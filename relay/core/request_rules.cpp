/*
 * Decides whether a message is a well-formed request before a handler sees it. The small
 * predicates test single members, the rule builders combine them into one function per op, and
 * check_request() finds the op in the catalogue and runs its rule. The first failed check sets the
 * refusal; op and rid are filled in as soon as they are known, so that a refusal can still name
 * them.
 */
#include "relay/core/request_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "relay/core/catalogue.h"
#include "relay/core/error_codes.h"
#include "relay/core/text_rules.h"

namespace nookling::relay {

using nlohmann::json;

// So 30 and 30.0 pass and 30.5 does not. Infinity equals its own floor, hence the check for finite
// values.
bool is_integer(const json& v) {
  if (v.is_number_integer()) return true;
  // A whole number written with a fraction part (30.0) is the same number to the sender's JSON.
  return v.is_number_float() && std::isfinite(v.get<double>()) && std::floor(v.get<double>()) == v.get<double>();
}

// False as well when utf16_length() gives no length for the text.
bool is_text_within(const json& v, std::size_t min, std::size_t max, bool trimmed) {
  if (!v.is_string()) return false;
  const auto& text = v.get_ref<const std::string&>();
  auto units = utf16_length(trimmed ? trim_white_space(text) : text);
  return units && *units >= min && *units <= max;
}

// Only rules out extra members; a missing one passes, so the rules pair this with a check that the
// member is there.
bool has_only(const json& object, std::initializer_list<std::string_view> members) {
  for (const auto& [key, value] : object.items()) {
    bool listed = false;
    for (auto m : members) listed = listed || key == m;
    if (!listed) return false;
  }
  return true;
}

// contains() must come first: reading a missing key of a const object with [] is undefined.
bool is_bool(const json& m, const char* key) { return m.contains(key) && m[key].is_boolean(); }

bool is_uuid_member(const json& m, const char* key) {
  return m.contains(key) && m[key].is_string() && is_uuid(m[key].get_ref<const std::string&>());
}

RequestRule no_members() {
  return [](const json& m) { return has_only(m, {"op", "rid"}); };
}

// The rule keeps the pointer, not a copy, so `key` must outlive it, as a string literal does.
RequestRule one_uuid(const char* key) {
  return [key](const json& m) { return has_only(m, {"op", "rid", key}) && is_uuid_member(m, key); };
}

RequestRule one_bool(const char* key) {
  return [key](const json& m) { return has_only(m, {"op", "rid", key}) && is_bool(m, key); };
}

RequestRule texts_rule(std::initializer_list<std::pair<const char*, std::size_t>> texts, bool with_id,
                       const char* flag) {
  // Copied because the initializer list's array is gone once this function returns; `flag` is
  // still kept as a bare pointer.
  std::vector<std::pair<std::string, std::size_t>> limits;
  for (const auto& [key, max] : texts) limits.emplace_back(key, max);
  return [limits, with_id, flag](const json& m) {
    std::vector<std::string_view> allowed{"op", "rid"};
    if (with_id) allowed.push_back("id");
    if (flag) allowed.push_back(flag);
    for (const auto& [key, max] : limits) allowed.push_back(key);
    for (const auto& [key, value] : m.items())
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return false;
    if (with_id && !is_uuid_member(m, "id")) return false;
    if (flag && !is_bool(m, flag)) return false;
    for (const auto& [key, max] : limits)
      if (!m.contains(key) || !is_text_within(m[key], 1, max, true)) return false;
    return true;
  };
}

// The limit is in bytes, and a cut rid may come out shorter than kRidMax when a character
// straddles the limit.
std::string answer_rid(const json& message) {
  auto rid = message.find("rid");
  if (rid == message.end() || !rid->is_string()) return {};
  return std::string(utf8_prefix(rid->get_ref<const std::string&>(), kRidMax));
}

bool is_usable_rid(const json& message) {
  auto rid = message.find("rid");
  return rid != message.end() && rid->is_string() && !rid->get_ref<const std::string&>().empty() &&
         rid->get_ref<const std::string&>().size() <= kRidMax;
}

CheckedRequest check_request(const Catalogue& catalogue, const json& message) {
  CheckedRequest checked;
  if (!message.is_object()) {
    checked.refusal = codes::kInvalid;
    return checked;
  }
  checked.rid = answer_rid(message);
  auto op = message.find("op");
  if (op == message.end() || !op->is_string() || op->get_ref<const std::string&>().size() > kOpNameMax) {
    checked.refusal = codes::kInvalid;
    return checked;
  }
  // Set before the rid is checked, so a request refused for its rid is still logged with its op.
  checked.op = op->get<std::string>();
  if (!is_usable_rid(message)) {
    checked.refusal = codes::kInvalid;
    return checked;
  }
  // An op that is known but not offered is refused as unsupported whatever its members are, since
  // its rule is not run.
  const Op* entry = catalogue.find(checked.op);
  if (!entry)
    checked.refusal = codes::kInvalid;  // not an op of the protocol
  else if (!entry->offered())
    checked.refusal = codes::kUnsupported;
  else if (!entry->rule(message))
    checked.refusal = codes::kInvalid;
  return checked;
}

}  // namespace nookling::relay
