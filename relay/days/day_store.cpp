/*
 * Keeps each shared day as one row, with the proposed form as JSON text in a single column and the
 * proposer, acceptance and time in columns of their own. Accepting a day therefore flips one flag
 * and leaves the JSON alone. Both row queries go through read_day, and day_record merges the
 * columns back into the object that clients receive. migrate_days must have run before the store
 * is used.
 */
#include "relay/days/day_store.h"

#include "relay/days/day_rule.h"
#include "relay/storage/stored_json.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// IF NOT EXISTS lets this run on a file that already has the table, but it does not alter that
// table, so a changed column needs a schema step. The trigger needs pair_members to exist already.
// It fires for each deleted member row: the first clears the pair's days, and a second finds none
// left.
constexpr const char* kDaysSchema = R"sql(
CREATE TABLE IF NOT EXISTS shared_days (
  id TEXT PRIMARY KEY,
  pair TEXT NOT NULL,
  creator TEXT NOT NULL,
  day TEXT NOT NULL,
  accepted INTEGER NOT NULL DEFAULT 0,
  at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS shared_days_pair ON shared_days(pair, at);
-- A dissolved pairing takes its days with it, in the same transaction.
CREATE TRIGGER IF NOT EXISTS shared_days_purge AFTER DELETE ON pair_members BEGIN
  DELETE FROM shared_days WHERE pair = OLD.pair;
END;
)sql";

// read_day reads these by position, 0 to 4, so the two must change together.
constexpr const char* kColumns = "id, creator, day, accepted, at";

DayRow read_day(Statement& s) {
  constexpr std::string_view kWhat = "a shared day";
  return {s.text(0), s.text(1), typed_day(stored_json_or_null(s.text(2), StoredShape::kObject, kWhat), kWhat),
          s.integer(3) != 0, s.integer(4)};
}

}  // namespace

Status migrate_days(Database& db) { return db.exec(kDaysSchema); }

json day_record(const DayRow& row) {
  // A day that could not be read becomes an empty object but still gets its id, so it can be named
  // in a removal. The row's own values are set last and win over members of the same name in the
  // JSON.
  json record = row.day.is_object() ? row.day : json::object();
  record["id"] = row.id;
  record["accepted"] = row.accepted;
  record["creator"] = row.creator;
  return record;
}

std::vector<DayRow> DayStore::days(const std::string& pair) {
  // rowid settles ties between days proposed at the same time, which keeps the order stable.
  auto s = db_.prepare(std::string("SELECT ") + kColumns + " FROM shared_days WHERE pair = ? ORDER BY at, rowid");
  s.bind(1, pair);
  std::vector<DayRow> rows;
  while (s.step()) rows.push_back(read_day(s));
  return rows;
}

std::optional<DayRow> DayStore::day(const std::string& pair, const std::string& id) {
  auto s = db_.prepare(std::string("SELECT ") + kColumns + " FROM shared_days WHERE pair = ? AND id = ?");
  s.bind(1, pair).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_day(s);
}

std::int64_t DayStore::count(const std::string& pair) {
  auto s = db_.prepare("SELECT COUNT(*) FROM shared_days WHERE pair = ?");
  s.bind(1, pair);
  return s.step() ? s.integer(0) : 0;
}

Status DayStore::add(const std::string& pair, const DayRow& row) {
  auto s = db_.prepare("INSERT INTO shared_days(id, pair, creator, day, accepted, at) VALUES(?,?,?,?,?,?)");
  s.bind(1, row.id).bind(2, pair).bind(3, row.creator).bind(4, row.day.dump()).bind(5, std::int64_t{row.accepted});
  s.bind(6, row.at);
  return s.run();
}

Status DayStore::accept(const std::string& id) {
  // An id that matches no row changes nothing, and SQL does not count that as an error. Callers
  // look the day up first.
  auto s = db_.prepare("UPDATE shared_days SET accepted = 1 WHERE id = ?");
  s.bind(1, id);
  return s.run();
}

Status DayStore::remove(const std::string& id) {
  auto s = db_.prepare("DELETE FROM shared_days WHERE id = ?");
  s.bind(1, id);
  return s.run();
}

}  // namespace nookling::relay
