/*
 * Stores each pair's pet, its care and its photos in three tables tied together by the pair.
 * Changes that need several statements run in a transaction, so growth cannot be saved without its
 * care, nor a photo without the trimming of the album. Care rows serve only the current day:
 * add_care clears a pair's other days and turn_day clears them for all pairs.
 */
#include "relay/pet/pet_store.h"

#include "relay/pet/pet_rules.h"
#include "relay/storage/stored_json.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// Safe to run again on an existing database, but a column added to a CREATE TABLE here would not
// reach a table that already exists. The key of shared_pets allows one pet per pair, and the key
// of pet_care allows each kind once per user and day. The trigger needs the pair_members table to
// exist first.
constexpr const char* kPetSchema = R"sql(
CREATE TABLE IF NOT EXISTS shared_pets (
  pair TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  creator TEXT NOT NULL,
  accepted INTEGER NOT NULL DEFAULT 0,
  experience INTEGER NOT NULL DEFAULT 0,
  decoration TEXT NOT NULL DEFAULT 'none',
  day TEXT NOT NULL,
  last_kind TEXT NOT NULL DEFAULT '',
  last_at INTEGER NOT NULL DEFAULT 0,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS pet_care (
  pair TEXT NOT NULL,
  user TEXT NOT NULL,
  day TEXT NOT NULL,
  kind TEXT NOT NULL,
  at INTEGER NOT NULL,
  PRIMARY KEY (pair, user, day, kind)
);
CREATE TABLE IF NOT EXISTS pet_photos (
  id TEXT PRIMARY KEY,
  pair TEXT NOT NULL,
  at INTEGER NOT NULL,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  decoration TEXT NOT NULL,
  profiles TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS pet_photos_pair ON pet_photos(pair, at);
-- A dissolved pairing takes its pet with it, in the same transaction.
CREATE TRIGGER IF NOT EXISTS shared_pet_purge AFTER DELETE ON pair_members BEGIN
  DELETE FROM shared_pets WHERE pair = OLD.pair;
  DELETE FROM pet_care WHERE pair = OLD.pair;
  DELETE FROM pet_photos WHERE pair = OLD.pair;
END;
)sql";

// The order is shared by pet, which reads these as columns 0 to 9, and adopt, which binds them as
// 2 to 11 after the pair. Change all three together.
constexpr const char* kPetColumns = "kind, name, creator, accepted, experience, decoration, day, last_kind, last_at, at";

// A table name cannot be a bound parameter, so it is joined into the text; pass only fixed names,
// as remove does.
Status delete_where_pair(Database& db, const char* table, const std::string& pair) {
  auto s = db.prepare(std::string("DELETE FROM ") + table + " WHERE pair = ?");
  s.bind(1, pair);
  return s.run();
}

}  // namespace

Status migrate_pets(Database& db) { return db.exec(kPetSchema); }

std::optional<PetRow> PetStore::pet(const std::string& pair) {
  auto s = db_.prepare(std::string("SELECT ") + kPetColumns + " FROM shared_pets WHERE pair = ?");
  s.bind(1, pair);
  if (!s.step()) return std::nullopt;
  return PetRow{s.text(0),    s.text(1), s.text(2),    s.integer(3) != 0, s.integer(4),
                s.text(5),    s.text(6), s.text(7),    s.integer(8),      s.integer(9)};
}

// A plain INSERT, so it fails instead of replacing a pet the pair already has.
Status PetStore::adopt(const std::string& pair, const PetRow& row) {
  auto s = db_.prepare(std::string("INSERT INTO shared_pets(pair, ") + kPetColumns +
                       ") VALUES(?,?,?,?,?,?,?,?,?,?,?)");
  s.bind(1, pair).bind(2, row.kind).bind(3, row.name).bind(4, row.creator).bind(5, std::int64_t{row.accepted});
  s.bind(6, row.experience).bind(7, row.decoration).bind(8, row.day).bind(9, row.last_kind).bind(10, row.last_at);
  s.bind(11, row.at);
  return s.run();
}

Status PetStore::accept(const std::string& pair) {
  auto s = db_.prepare("UPDATE shared_pets SET accepted = 1 WHERE pair = ?");
  s.bind(1, pair);
  return s.run();
}

Status PetStore::remove(const std::string& pair) {
  return in_transaction(db_, [&]() -> Status {
    // The purge trigger fires only when a pairing is dissolved, so removing just the pet has to
    // clear its care and photos here.
    for (const char* table : {"shared_pets", "pet_care", "pet_photos"})
      if (auto done = delete_where_pair(db_, table, pair); !done) return done;
    return Status{};
  });
}

std::map<std::string, std::vector<std::string>> PetStore::care(const std::string& pair, const std::string& day) {
  auto s = db_.prepare("SELECT user, kind FROM pet_care WHERE pair = ? AND day = ?");
  s.bind(1, pair).bind(2, day);
  std::map<std::string, std::vector<std::string>> done;
  while (s.step()) done[s.text(0)].push_back(s.text(1));
  // The query promises no order, so each list is rebuilt in the order of kCareKinds. If the table
  // reads a, b, c and the rows came as c, a, the result is a, c. A stored kind that is not in the
  // table drops out.
  for (auto& [user, kinds] : done) {
    std::vector<std::string> ordered;
    for (auto kind : pet::kCareKinds)
      for (const auto& k : kinds)
        if (k == kind) ordered.emplace_back(kind);
    kinds = std::move(ordered);
  }
  return done;
}

bool PetStore::cared(const std::string& pair, const std::string& user, const std::string& day,
                     const std::string& kind) {
  auto s = db_.prepare("SELECT 1 FROM pet_care WHERE pair = ? AND user = ? AND day = ? AND kind = ?");
  s.bind(1, pair).bind(2, user).bind(3, day).bind(4, kind);
  return s.step();
}

Status PetStore::add_care(const std::string& pair, const std::string& user, const std::string& day,
                          const std::string& kind, std::int64_t at, std::int64_t growth) {
  return in_transaction(db_, [&]() -> Status {
    // Clears this pair's earlier days even when the daily sweep has not run yet.
    auto old = db_.prepare("DELETE FROM pet_care WHERE pair = ? AND day <> ?");
    old.bind(1, pair).bind(2, day);
    if (auto done = old.run(); !done) return done;
    auto care = db_.prepare("INSERT INTO pet_care(pair, user, day, kind, at) VALUES(?,?,?,?,?)");
    care.bind(1, pair).bind(2, user).bind(3, day).bind(4, kind).bind(5, at);
    // A repeated care breaks the primary key and stops here, before the growth below, so one care
    // cannot count twice.
    if (auto done = care.run(); !done) return done;
    // The sum is made in SQL from the stored value, not from a copy the caller read earlier.
    auto grow = db_.prepare(
        "UPDATE shared_pets SET experience = experience + ?, day = ?, last_kind = ?, last_at = ? WHERE pair = ?");
    grow.bind(1, growth).bind(2, day).bind(3, kind).bind(4, at).bind(5, pair);
    return grow.run();
  });
}

Status PetStore::decorate(const std::string& pair, const std::string& decoration) {
  auto s = db_.prepare("UPDATE shared_pets SET decoration = ? WHERE pair = ?");
  s.bind(1, decoration).bind(2, pair);
  return s.run();
}

std::vector<PetPhotoRow> PetStore::photos(const std::string& pair) {
  // Oldest first, with rowid settling photos of the same time. pet_photo relies on this when it
  // takes the last row as the newest.
  auto s = db_.prepare(
      "SELECT id, at, kind, name, decoration, profiles FROM pet_photos WHERE pair = ? ORDER BY at, rowid");
  s.bind(1, pair);
  std::vector<PetPhotoRow> rows;
  while (s.step())
    rows.push_back({s.text(0), s.integer(1), s.text(2), s.text(3), s.text(4),
                    stored_json_or_null(s.text(5), StoredShape::kObject, "a pet photo's profiles")});
  return rows;
}

Status PetStore::add_photo(const std::string& pair, const PetPhotoRow& photo, std::int64_t keep) {
  return in_transaction(db_, [&]() -> Status {
    auto s = db_.prepare(
        "INSERT INTO pet_photos(id, pair, at, kind, name, decoration, profiles) VALUES(?,?,?,?,?,?,?)");
    s.bind(1, photo.id).bind(2, pair).bind(3, photo.at).bind(4, photo.kind).bind(5, photo.name);
    s.bind(6, photo.decoration).bind(7, photo.profiles.dump());
    if (auto done = s.run(); !done) return done;
    // The new photo is already in, so it counts towards `keep`: with 12 kept and 12 stored, the
    // insert makes 13 and the oldest goes. The order is that of photos reversed, so both agree on
    // which is oldest. The numbered parameters let the pair be bound once and used twice.
    auto trim = db_.prepare(
        "DELETE FROM pet_photos WHERE pair = ?1 AND rowid NOT IN "
        "(SELECT rowid FROM pet_photos WHERE pair = ?1 ORDER BY at DESC, rowid DESC LIMIT ?2)");
    trim.bind(1, pair).bind(2, keep);
    return trim.run();
  });
}

// Moves every pet to today and returns the pairs that were moved. They are collected before the
// update, because afterwards nothing tells them from the rest.
std::vector<std::string> PetStore::turn_day(const std::string& today) {
  std::vector<std::string> turned;
  auto s = db_.prepare("SELECT pair FROM shared_pets WHERE day <> ?");
  s.bind(1, today);
  while (s.step()) turned.push_back(s.text(0));
  if (turned.empty()) return turned;
  auto status = in_transaction(db_, [&]() -> Status {
    auto turn = db_.prepare("UPDATE shared_pets SET day = ? WHERE day <> ?");
    turn.bind(1, today).bind(2, today);
    if (auto done = turn.run(); !done) return done;
    // Yesterday's care goes in the same transaction as the turn, for all pairs at once.
    auto old = db_.prepare("DELETE FROM pet_care WHERE day <> ?");
    old.bind(1, today);
    return old.run();
  });
  // A failed turn returns no pairs, so none is reported as moved. Their day is still the old one,
  // and the next call finds them again.
  if (!status) return {};
  return turned;
}

}  // namespace nookling::relay
