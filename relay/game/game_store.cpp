/*
 * Keeps each pair's game and its answers in two SQLite tables. A game row is created, moved
 * through its phases and removed once its `expires` has passed; reads treat such a row as absent
 * even before expire() deletes it. Writes that touch both tables run in one transaction, so a game
 * and its answers change together.
 */
#include "relay/game/game_store.h"

#include <nlohmann/json.hpp>

#include "relay/storage/stored_json.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// UNIQUE on `pair` allows one game per pair, and the primary key of game_answers one answer per
// user and round. The statements use IF NOT EXISTS, so running them on an existing file is
// harmless.
constexpr const char* kGameSchema = R"sql(
CREATE TABLE IF NOT EXISTS games (
  id TEXT PRIMARY KEY,
  pair TEXT NOT NULL UNIQUE,
  creator TEXT NOT NULL,
  phase TEXT NOT NULL,
  questions TEXT NOT NULL,
  round INTEGER NOT NULL DEFAULT 0,
  matches INTEGER NOT NULL DEFAULT 0,
  at INTEGER NOT NULL,
  expires INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS games_expires ON games(expires);
CREATE TABLE IF NOT EXISTS game_answers (
  game TEXT NOT NULL,
  round INTEGER NOT NULL,
  user TEXT NOT NULL,
  choice INTEGER NOT NULL,
  PRIMARY KEY (game, round, user)
);
-- A dissolved pairing takes its game with it, in the same transaction.
CREATE TRIGGER IF NOT EXISTS games_purge AFTER DELETE ON pair_members BEGIN
  DELETE FROM game_answers WHERE game IN (SELECT id FROM games WHERE pair = OLD.pair);
  DELETE FROM games WHERE pair = OLD.pair;
END;
)sql";

// Deletes the games matching a condition of one parameter, their answers first.
template <class Key>
Status delete_games(Database& db, const char* where, const Key& key) {
  // The answers are found through their games, so deleting the games first would leave the answers
  // behind. `where` is pasted into the SQL and must be a fixed text; only the key is bound.
  auto answers = db.prepare(std::string("DELETE FROM game_answers WHERE game IN (SELECT id FROM games WHERE ") +
                            where + ")");
  answers.bind(1, key);
  if (auto done = answers.run(); !done) return done;
  auto games = db.prepare(std::string("DELETE FROM games WHERE ") + where);
  games.bind(1, key);
  return games.run();
}

}  // namespace

Status migrate_games(Database& db) { return db.exec(kGameSchema); }

std::optional<GameRow> GameStore::game(const std::string& pair, std::int64_t now) {
  auto s = db_.prepare(
      "SELECT id, creator, phase, questions, round, matches, at, expires FROM games WHERE pair = ? AND expires > ?");
  s.bind(1, pair).bind(2, now);
  if (!s.step()) return std::nullopt;
  GameRow row{s.text(0), s.text(1), s.text(2), {}, s.integer(4), s.integer(5), s.integer(6), s.integer(7)};
  // Questions that cannot be read leave the list empty while the rest of the game is still
  // returned.
  if (auto questions = read_stored_strings(s.text(3), "a game's questions")) row.questions = std::move(questions).value();
  return row;
}

Status GameStore::create(const std::string& pair, const GameRow& row) {
  return in_transaction(db_, [&]() -> Status {
    // The old row has to go first, or the UNIQUE pair would refuse the insert. It goes even when
    // it has already expired.
    if (auto done = delete_games(db_, "pair = ?", pair); !done) return done;
    auto s = db_.prepare(
        "INSERT INTO games(id, pair, creator, phase, questions, round, matches, at, expires) VALUES(?,?,?,?,?,?,?,?,?)");
    s.bind(1, row.id).bind(2, pair).bind(3, row.creator).bind(4, row.phase).bind(5, json(row.questions).dump());
    s.bind(6, row.round).bind(7, row.matches).bind(8, row.at).bind(9, row.expires);
    return s.run();
  });
}

// Leaves `at`, the round and the matches as they are.
Status GameStore::set_phase(const std::string& id, std::string_view phase, std::int64_t expires) {
  auto s = db_.prepare("UPDATE games SET phase = ?, expires = ? WHERE id = ?");
  s.bind(1, phase).bind(2, expires).bind(3, id);
  return s.run();
}

std::vector<GameAnswerRow> GameStore::answers(const std::string& id) {
  auto s = db_.prepare("SELECT round, user, choice FROM game_answers WHERE game = ? ORDER BY round");
  s.bind(1, id);
  std::vector<GameAnswerRow> rows;
  while (s.step()) rows.push_back({s.integer(0), s.text(1), s.integer(2)});
  return rows;
}

Status GameStore::answer(const GameRow& after, const GameAnswerRow& answer) {
  return in_transaction(db_, [&]() -> Status {
    auto s = db_.prepare("INSERT INTO game_answers(game, round, user, choice) VALUES(?,?,?,?)");
    s.bind(1, after.id).bind(2, answer.round).bind(3, answer.user).bind(4, answer.choice);
    // A second answer by the same user for the same round breaks the primary key and returns here,
    // before the game's progress is touched.
    if (auto done = s.run(); !done) return done;
    auto progress = db_.prepare("UPDATE games SET phase = ?, round = ?, matches = ?, expires = ? WHERE id = ?");
    progress.bind(1, after.phase).bind(2, after.round).bind(3, after.matches).bind(4, after.expires);
    progress.bind(5, after.id);
    return progress.run();
  });
}

std::vector<std::string> GameStore::expire(std::int64_t now) {
  std::vector<std::string> pairs;
  // The pairs are read before the delete, because afterwards no row tells who had a game.
  auto s = db_.prepare("SELECT pair FROM games WHERE expires <= ?");
  s.bind(1, now);
  while (s.step()) pairs.push_back(s.text(0));
  if (pairs.empty()) return pairs;
  auto status = in_transaction(db_, [&]() -> Status { return delete_games(db_, "expires <= ?", now); });
  // After a failed delete no pair is reported; the rows still match the condition, so a later call
  // finds them again.
  if (!status) return {};
  return pairs;
}

}  // namespace nookling::relay
