#pragma once
// The pair's rapport game (only the latest one) and its sealed answers, in the relay's SQLite
// file. Keyed by the pairing; a trigger removes them when the pairing is dissolved.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "relay/storage/sqlite_db.h"
#include "base/expected.h"

namespace nookling::relay {

// Creates the tables and their purge trigger; part of opening the storage.
Status migrate_games(Database& db);

struct GameRow {
  std::string id;
  std::string creator;  // the inviter's user id
  std::string phase;
  std::vector<std::string> questions;  // one bank id per round
  std::int64_t round = 0;
  std::int64_t matches = 0;
  std::int64_t at = 0;
  std::int64_t expires = 0;
};

struct GameAnswerRow {
  std::int64_t round = 0;
  std::string user;
  std::int64_t choice = 0;
};

class GameStore {
 public:
  explicit GameStore(Database& db) : db_(db) {}

  // The pair's game unless it has expired by `now`.
  std::optional<GameRow> game(const std::string& pair, std::int64_t now);
  // A new game replaces the pair's earlier one and its answers.
  Status create(const std::string& pair, const GameRow& row);
  Status set_phase(const std::string& id, std::string_view phase, std::int64_t expires);
  std::vector<GameAnswerRow> answers(const std::string& id);
  // Stores one answer together with the game's progress that follows from it.
  Status answer(const GameRow& after, const GameAnswerRow& answer);
  // Drops the games that expired by `now`; the pairs that lost one.
  std::vector<std::string> expire(std::int64_t now);

 private:
  Database& db_;
};

}  // namespace nookling::relay
