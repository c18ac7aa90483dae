/*
 * Parses stored JSON text, checks its outer shape and the types of listed members, and turns a
 * mismatch into an error, a null or a fallback. The readers that take text go through
 * read_stored_json, while typed_record works on a value already parsed. Damage is reported through
 * note_damage, whose single set of hashes is shared by the calling threads under a mutex.
 */
#include "relay/storage/stored_json.h"

#include <functional>
#include <mutex>
#include <unordered_set>

#include "relay/core/relay_log.h"
#include "base/json_text.h"

namespace nookling::relay {

namespace {

// The damage already reported, so that a record read for every state is logged once, not each
// time. Stores are read on the event loop and on the assistant's workers alike.
class DamageNotes {
 public:
  // True the first time this record's damage is seen.
  bool first(std::string_view what, std::string_view content) {
    // The shift keeps the two hashes from cancelling out when both texts are equal. Only the hash
    // is remembered, so a different record that collides with a seen one is not logged.
    std::size_t key = std::hash<std::string_view>{}(content) ^ (std::hash<std::string_view>{}(what) << 1);
    std::lock_guard lock(mutex_);
    if (seen_.size() >= kRemembered) seen_.clear();  // a flood of damage is logged again, never held without bound
    return seen_.insert(key).second;
  }

 private:
  static constexpr std::size_t kRemembered = 4096;
  std::mutex mutex_;
  std::unordered_set<std::size_t> seen_;
};

std::string note_damage(std::string_view what, std::string_view content) {
  static DamageNotes notes;
  std::string why = "damaged stored record: " + std::string(what);
  if (notes.first(what, content)) log_line(why);
  return why;
}

}  // namespace

void note_damaged_record(std::string_view what, std::string_view content) { (void)note_damage(what, content); }

namespace {

bool has_type(const nlohmann::json& value, StoredType type) {
  switch (type) {
    case StoredType::kText: return value.is_string();
    case StoredType::kInteger: return value.is_number_integer();
    case StoredType::kFlag: return value.is_boolean();
    case StoredType::kObject: return value.is_object();
    case StoredType::kArray: return value.is_array();
  }
  return false;
}

}  // namespace

Expected<nlohmann::json> read_stored_json(std::string_view text, StoredShape shape, std::string_view what) {
  nlohmann::json value = parse_json_text(text);
  if (shape == StoredShape::kObject ? value.is_object() : value.is_array()) return value;
  return fail(note_damage(what, text));
}

nlohmann::json typed_record(const nlohmann::json& stored, const StoredMembers& members, std::string_view what) {
  if (!stored.is_object()) {
    if (stored.is_null()) return nullptr;  // nothing kept, or already reported when read
    (void)note_damage(what, stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return nullptr;
  }
  nlohmann::json record = stored;
  bool damaged = false;
  for (const auto& member : members) {
    auto found = record.find(member.name);
    if (found != record.end() && has_type(*found, member.type)) continue;
    // Only a member that is present with the wrong type counts as damage. An integer member
    // holding "7" takes its fallback and is logged; a missing one takes its fallback silently.
    damaged = damaged || found != record.end();
    if (member.fallback.is_null())
      record.erase(member.name);
    else
      record[member.name] = member.fallback;
  }
  if (damaged) (void)note_damage(what, stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return record;
}

nlohmann::json stored_json_or_null(std::string_view text, StoredShape shape, std::string_view what) {
  auto value = read_stored_json(text, shape, what);
  // The error text can be dropped because note_damage has already dealt with the logging.
  return value ? std::move(value).value() : nlohmann::json();
}

Expected<std::vector<std::string>> read_stored_strings(std::string_view text, std::string_view what) {
  auto list = read_stored_json(text, StoredShape::kArray, what);
  if (!list) return fail(list.error());
  std::vector<std::string> strings;
  // Skipped items are not noted as damage: ["a", 3, "b"] quietly gives "a" and "b".
  for (const auto& item : list.value())
    if (item.is_string()) strings.push_back(item.get<std::string>());
  return strings;
}

}  // namespace nookling::relay
