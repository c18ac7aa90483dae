#pragma once
// JSON the relay wrote into its own database, read back the one way every store reads it. A
// value that no longer reads as what was written (a torn write, a hand edit, nesting deeper
// than anything the relay writes) is damage: an error naming the record, logged for the
// operator. The store then leaves that part out of what it shows; it never throws, and the
// damaged text stays as it is until the record's own owner replaces it.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.h"

namespace nookling::relay {

enum class StoredShape { kObject, kArray };

// What one member of a stored record must be.
enum class StoredType { kText, kInteger, kFlag, kObject, kArray };

struct StoredMember {
  std::string name;
  StoredType type;
  nlohmann::json fallback;  // what it reads as when missing or of another type; null: left out then
};
using StoredMembers = std::vector<StoredMember>;

// `what` names the record in the log line ("a shared day").
Expected<nlohmann::json> read_stored_json(std::string_view text, StoredShape shape, std::string_view what);

// The same where a damaged value is simply left out: it reads as null (after the log line).
nlohmann::json stored_json_or_null(std::string_view text, StoredShape shape, std::string_view what);

// A stored record read member by member: each listed member of another type than written (a
// hand edit, a damaged write) reads as its fallback, and the record is logged once as damaged;
// members not listed are kept as they are. Whatever reads the result may rely on the types.
// Null (nothing kept) reads as null; anything else but an object too, logged the same way.
nlohmann::json typed_record(const nlohmann::json& stored, const StoredMembers& members, std::string_view what);

// Logs `what` as a damaged stored record, once for the same content.
void note_damaged_record(std::string_view what, std::string_view content);

// A stored list of ids or texts; members that are not strings are left out.
Expected<std::vector<std::string>> read_stored_strings(std::string_view text, std::string_view what);

}  // namespace nookling::relay
