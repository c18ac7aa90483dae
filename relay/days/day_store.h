#pragma once
// The pair's shared days in the relay's SQLite file. Keyed by the pairing; a trigger removes
// them when the pairing is dissolved.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/storage/sqlite_db.h"
#include "base/expected.h"

namespace nookling::relay {

// Creates the table and its purge trigger; part of opening the storage.
Status migrate_days(Database& db);

struct DayRow {
  std::string id;
  std::string creator;  // the proposer's user id
  nlohmann::json day;   // the proposed form: title, date, kind, annual, remind
  bool accepted = false;
  std::int64_t at = 0;
};

// The `SharedDay` record as both partners read it.
nlohmann::json day_record(const DayRow& row);

class DayStore {
 public:
  explicit DayStore(Database& db) : db_(db) {}

  // Oldest proposal first.
  std::vector<DayRow> days(const std::string& pair);
  std::optional<DayRow> day(const std::string& pair, const std::string& id);
  std::int64_t count(const std::string& pair);
  Status add(const std::string& pair, const DayRow& row);
  Status accept(const std::string& id);
  Status remove(const std::string& id);

 private:
  Database& db_;
};

}  // namespace nookling::relay
