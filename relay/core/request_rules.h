#pragma once
// The request catalogue as the relay enforces it: every op's members, strictly, with their
// limits. A request that passes here is well formed; whether it applies is the handler's call.
#include <optional>
#include <string>
#include <string_view>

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

CheckedRequest check_request(const nlohmann::json& message);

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

}  // namespace nookling::relay
