#pragma once
// The stored schema's version (SQLite's `user_version`) and how a file reaches the current one.
// Every start first makes whatever tables are missing, as they were first written; then each
// ordered step the file has not had yet runs in a transaction of its own that also records
// its version. A file written by a newer relay (a version beyond the last step) is refused
// untouched: an older program cannot know what the newer one changed.
//
// Version 1 is the schema as it stood when versions began; a file of that time reads 0 and is
// stamped 1 unchanged. Step i of the list brings a file to version i + 2. Steps are only ever
// appended, never reordered, edited or removed.
#include <vector>

#include "relay/storage/sqlite_db.h"
#include "base/expected.h"

namespace nookling::relay {

struct SchemaStep {
  const char* what;  // for the error when it fails
  Status (*apply)(Database&);
};

struct SchemaPlan {
  // Each makes its own tables when missing (CREATE ... IF NOT EXISTS), in this order.
  std::vector<Status (*)(Database&)> tables;
  std::vector<SchemaStep> steps;

  int version() const { return 1 + static_cast<int>(steps.size()); }
};

// The file's recorded version (0: written before versions began, or new).
Expected<int> schema_version(Database& db);
Status apply_schema(Database& db, const SchemaPlan& plan);

}  // namespace nookling::relay
