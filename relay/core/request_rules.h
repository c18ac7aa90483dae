#pragma once
// The request catalogue as the relay enforces it: every op's members, strictly, with their
// limits. Each feature states its ops' rules (relay/core/feature.h) with the member rules
// here; a request that passes is well formed; whether it applies is the handler's call.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace nookling::relay {

inline constexpr std::size_t kRidMax = 64;
// An op name longer than any of the catalogue is refused unread and logged cut to this length.
inline constexpr std::size_t kOpNameMax = 64;

struct CheckedRequest {
  std::string op;   // empty when the message has no usable op
  std::string rid;  // the rid to answer with (see `answer_rid`)
  // The refusal code, or nullopt when the request is well formed and offered here.
  std::optional<std::string_view> refusal;
};

class Catalogue;

// Checks `message` against the op of `catalogue` it names.
CheckedRequest check_request(const Catalogue& catalogue, const nlohmann::json& message);

// The rid an answer carries: the message's rid when it is a text of at most `kRidMax` bytes,
// a longer one cut at a character boundary (the request is then refused), empty when there is
// no text rid.
std::string answer_rid(const nlohmann::json& message);
bool is_usable_rid(const nlohmann::json& message);

// Shared member rules, also used by the records' own checks.
bool is_integer(const nlohmann::json& v);
// A text whose UTF-16 length (after trimming when `trimmed`) lies within [min, max].
bool is_text_within(const nlohmann::json& v, std::size_t min, std::size_t max, bool trimmed);
bool has_only(const nlohmann::json& object, std::initializer_list<std::string_view> members);
bool is_bool(const nlohmann::json& m, const char* key);
bool is_uuid_member(const nlohmann::json& m, const char* key);
template <std::size_t N>
bool is_word(const nlohmann::json& v, const std::array<std::string_view, N>& words) {
  if (!v.is_string()) return false;
  for (auto word : words)
    if (word == v.get_ref<const std::string&>()) return true;
  return false;
}

// Whole-request rules of the common shapes: nothing beside op and rid, or one member more.
using RequestRule = std::function<bool(const nlohmann::json&)>;
RequestRule no_members();
RequestRule one_uuid(const char* key);
RequestRule one_bool(const char* key);
// Texts within their limits after trimming, each required, and optionally an `id` and a flag.
RequestRule texts_rule(std::initializer_list<std::pair<const char*, std::size_t>> texts, bool with_id = false,
                       const char* flag = nullptr);

}  // namespace nookling::relay
