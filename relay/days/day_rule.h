#pragma once
// The form of a proposed shared day, as the panel checks it before sending "day.add" and as
// the assistant's day suggestions must have it.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nookling::relay {

// "YYYY-MM-DD" naming a real date from 1900-01-01 to 2199-12-31.
bool is_date_text(const std::string& text);

// Exactly {title, date, kind, annual, remind} within their rules; the day with its title
// trimmed, or nullopt.
std::optional<nlohmann::json> checked_day(const nlohmann::json& candidate);

// A stored day with each of those members of its type (relay/storage/stored_json.h); a
// mistyped one reads as empty, false or 0. Null for anything but an object.
nlohmann::json typed_day(const nlohmann::json& stored, std::string_view what);

}  // namespace nookling::relay
