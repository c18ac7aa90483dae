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

// `what` names the record in the log line ("a shared day").
Expected<nlohmann::json> read_stored_json(std::string_view text, StoredShape shape, std::string_view what);

// The same where a damaged value is simply left out: it reads as null (after the log line).
nlohmann::json stored_json_or_null(std::string_view text, StoredShape shape, std::string_view what);

// A stored list of ids or texts; members that are not strings are left out.
Expected<std::vector<std::string>> read_stored_strings(std::string_view text, std::string_view what);

}  // namespace nookling::relay
