/*
 * Keeps at most one shared place per device in SQLite and finds the places whose weather is
 * shared. Reads match on the pair as well as the device, so a row belonging to another pairing is
 * not returned; set moves the device's row to the pair it is given.
 */
#include "relay/places/place_store.h"

namespace nookling::relay {

namespace {

constexpr const char* kPlacesSchema = R"sql(
CREATE TABLE IF NOT EXISTS places (
  device TEXT PRIMARY KEY,
  pair TEXT NOT NULL,
  city TEXT NOT NULL,
  weather INTEGER NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS places_pair ON places(pair);
-- A dissolved pairing takes both places with it, in the same transaction.
CREATE TRIGGER IF NOT EXISTS places_purge AFTER DELETE ON pair_members BEGIN
  DELETE FROM places WHERE pair = OLD.pair;
END;
)sql";

}  // namespace

Status migrate_places(Database& db) { return db.exec(kPlacesSchema); }

std::optional<PlaceRow> PlaceStore::place(const std::string& pair, const std::string& device) {
  auto s = db_.prepare("SELECT device, city, weather FROM places WHERE device = ? AND pair = ?");
  s.bind(1, device).bind(2, pair);
  if (!s.step()) return std::nullopt;
  return PlaceRow{s.text(0), s.text(1), s.integer(2) != 0};
}

Status PlaceStore::set(const std::string& pair, const PlaceRow& row, std::int64_t at) {
  auto s = db_.prepare(
      "INSERT INTO places(device, pair, city, weather, at) VALUES(?,?,?,?,?) "
      "ON CONFLICT(device) DO UPDATE SET pair = excluded.pair, city = excluded.city, weather = excluded.weather, "
      "at = excluded.at");
  // The flag is stored as 0 or 1, which the p.weather = 1 test in sharing_weather depends on.
  s.bind(1, row.device).bind(2, pair).bind(3, row.city).bind(4, std::int64_t{row.weather}).bind(5, at);
  return s.run();
}

Status PlaceStore::clear(const std::string& device) {
  // The device alone is the primary key, so no pair is needed; deleting a missing row is no error.
  auto s = db_.prepare("DELETE FROM places WHERE device = ?");
  s.bind(1, device);
  return s.run();
}

std::vector<PlaceStore::Shared> PlaceStore::sharing_weather() {
  // The join finds the partner, and drops a row whose pair does not match the device's membership.
  auto s = db_.prepare(
      "SELECT p.device, p.city, m.peer FROM places p JOIN pair_members m ON m.device = p.device AND m.pair = p.pair "
      "WHERE p.weather = 1");
  std::vector<Shared> rows;
  while (s.step()) rows.push_back({{s.text(0), s.text(1), true}, s.text(2)});
  return rows;
}

}  // namespace nookling::relay
