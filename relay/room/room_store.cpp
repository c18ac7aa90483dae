/*
 * Keeps the room in SQLite: the schema with its triggers, and the statements RoomStore runs on it.
 * Rows become structs by column position, so a SELECT and its reader must agree on order, and
 * rowid settles the order of rows of one moment. A standing search lives in two tables: set_view
 * writes the view and its first hits, triggers follow messages as they come and go, and
 * delete_message refills a search that lost a match. Changes that belong together share a
 * transaction. migrate_room has to run before the other methods, as it creates the room's tables.
 */
#include "relay/room/room_store.h"

#include <set>

#include "relay/core/random_ids.h"
#include "relay/days/day_rule.h"
#include "relay/room/room_limits.h"
#include "relay/storage/stored_json.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// A standing search keeps only its newest matches, as many as a state shows: setting one looks
// back from the newest message just until it has found them, and writes no more rows than that.
Status find_newest_hits(Database& db, const std::string& pair, const std::string& user, const std::string& query) {
  // The old hits go first: they may belong to another query, and one that matches again would
  // break the primary key (pair, user, message). Both callers run this inside their transaction,
  // so a failed insert does not leave the search emptied.
  auto clear = db.prepare("DELETE FROM room_search_hits WHERE pair = ? AND user = ?");
  clear.bind(1, pair).bind(2, user);
  if (auto done = clear.run(); !done) return done;
  // Matching ignores case through lower(), which in SQLite folds just ASCII letters unless an
  // extension replaces it. With 100 matches the 40 newest are written, and of two messages of one
  // moment the one with the higher rowid counts as newer.
  auto hits = db.prepare(
      "INSERT INTO room_search_hits(pair, user, message, at, row) "
      "SELECT pair, ?, id, at, rowid FROM room_messages WHERE pair = ? AND instr(lower(text), lower(?)) > 0 "
      "ORDER BY at DESC, rowid DESC LIMIT ?");
  hits.bind(1, user).bind(2, pair).bind(3, query).bind(4, room::kSearchShown);
  return hits.run();
}

// How many matches each standing search of the pair keeps, by user, with its query.
struct KeptHits {
  // The query travels with the count so that delete_message can run the search again without
  // reading the view a second time.
  std::string user, query;
  std::int64_t count;
};
// The count is a subquery, not a join, so a search without hits still gives a row, with 0. Views
// in "locate" mode keep no hits and are left out.
std::vector<KeptHits> kept_hits(Database& db, const std::string& pair) {
  auto s = db.prepare(
      "SELECT v.user, v.value, (SELECT count(*) FROM room_search_hits h WHERE h.pair = v.pair AND h.user = v.user) "
      "FROM room_views v WHERE v.pair = ? AND v.mode = 'search'");
  s.bind(1, pair);
  std::vector<KeptHits> rows;
  while (s.step()) rows.push_back({s.text(0), s.text(1), s.integer(2)});
  return rows;
}

// Runs at every migration, and IF NOT EXISTS leaves a table that is already there as it is, so a
// new column added here would not reach an older file. In room_purge the turns and shares go
// before the tasks, because they find their rows through room_tasks. It does not name
// room_search_hits: deleting the messages fires room_search_hit_gone, which clears them. The purge
// fires once for each removed member, and a second run for the same pair finds nothing left.
constexpr const char* kRoomSchema = R"sql(
CREATE TABLE IF NOT EXISTS room_consents (
  pair TEXT NOT NULL,
  user TEXT NOT NULL,
  chat_ai INTEGER NOT NULL,
  tasks INTEGER NOT NULL,
  PRIMARY KEY (pair, user)
);
CREATE TABLE IF NOT EXISTS room_messages (
  id TEXT PRIMARY KEY,
  pair TEXT NOT NULL,
  sender TEXT NOT NULL,
  text TEXT NOT NULL,
  at INTEGER NOT NULL,
  citations TEXT NOT NULL DEFAULT '[]'
);
CREATE INDEX IF NOT EXISTS room_messages_pair ON room_messages(pair, at);
CREATE INDEX IF NOT EXISTS room_messages_at ON room_messages(at);
CREATE TABLE IF NOT EXISTS room_memories (
  id TEXT PRIMARY KEY,
  pair TEXT NOT NULL,
  creator TEXT NOT NULL,
  text TEXT NOT NULL,
  accepted INTEGER NOT NULL DEFAULT 0,
  at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS room_memories_pair ON room_memories(pair, at);
CREATE TABLE IF NOT EXISTS room_suggestions (
  id TEXT PRIMARY KEY,
  pair TEXT NOT NULL,
  kind TEXT NOT NULL,
  record TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS room_suggestions_pair ON room_suggestions(pair);
CREATE TABLE IF NOT EXISTS room_tasks (
  id TEXT PRIMARY KEY,
  pair TEXT NOT NULL,
  owner TEXT NOT NULL,
  phase TEXT NOT NULL,
  goal TEXT NOT NULL,
  created INTEGER NOT NULL,
  at INTEGER NOT NULL,
  invited INTEGER NOT NULL DEFAULT 0,
  proposal_from TEXT NOT NULL DEFAULT '',
  proposal TEXT NOT NULL DEFAULT '',
  agreement TEXT
);
CREATE INDEX IF NOT EXISTS room_tasks_pair ON room_tasks(pair, created);
CREATE TABLE IF NOT EXISTS room_task_turns (
  task TEXT NOT NULL,
  user TEXT NOT NULL,
  role TEXT NOT NULL,
  text TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS room_task_turns_task ON room_task_turns(task, user);
CREATE TABLE IF NOT EXISTS room_task_shares (
  task TEXT NOT NULL,
  sender TEXT NOT NULL,
  text TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS room_task_shares_task ON room_task_shares(task);
CREATE TABLE IF NOT EXISTS room_views (
  pair TEXT NOT NULL,
  user TEXT NOT NULL,
  mode TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (pair, user)
);
-- The newest matches of each standing search, worked out when it is set and kept up to date as
-- messages come and go, so that building a `state` never scans the chat. `row` is the
-- message's rowid, the order of messages of one moment.
CREATE TABLE IF NOT EXISTS room_search_hits (
  pair TEXT NOT NULL,
  user TEXT NOT NULL,
  message TEXT NOT NULL,
  at INTEGER NOT NULL,
  row INTEGER NOT NULL,
  PRIMARY KEY (pair, user, message)
);
CREATE INDEX IF NOT EXISTS room_search_hits_order ON room_search_hits(pair, user, at, row);
CREATE INDEX IF NOT EXISTS room_search_hits_message ON room_search_hits(message);
CREATE TRIGGER IF NOT EXISTS room_search_hit_added AFTER INSERT ON room_messages BEGIN
  INSERT INTO room_search_hits(pair, user, message, at, row)
    SELECT NEW.pair, user, NEW.id, NEW.at, NEW.rowid FROM room_views
    WHERE pair = NEW.pair AND mode = 'search' AND instr(lower(NEW.text), lower(value)) > 0;
END;
CREATE TRIGGER IF NOT EXISTS room_search_hit_gone AFTER DELETE ON room_messages BEGIN
  DELETE FROM room_search_hits WHERE message = OLD.id;
END;
CREATE TABLE IF NOT EXISTS room_quota (
  pair TEXT PRIMARY KEY,
  day TEXT NOT NULL,
  used INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS room_ai_errors (
  pair TEXT NOT NULL,
  user TEXT NOT NULL,
  code TEXT NOT NULL,
  PRIMARY KEY (pair, user)
);
-- A dissolved pairing takes its whole room with it, in the same transaction.
CREATE TRIGGER IF NOT EXISTS room_purge AFTER DELETE ON pair_members BEGIN
  DELETE FROM room_task_turns WHERE task IN (SELECT id FROM room_tasks WHERE pair = OLD.pair);
  DELETE FROM room_task_shares WHERE task IN (SELECT id FROM room_tasks WHERE pair = OLD.pair);
  DELETE FROM room_tasks WHERE pair = OLD.pair;
  DELETE FROM room_consents WHERE pair = OLD.pair;
  DELETE FROM room_messages WHERE pair = OLD.pair;
  DELETE FROM room_memories WHERE pair = OLD.pair;
  DELETE FROM room_suggestions WHERE pair = OLD.pair;
  DELETE FROM room_views WHERE pair = OLD.pair;
  DELETE FROM room_quota WHERE pair = OLD.pair;
  DELETE FROM room_ai_errors WHERE pair = OLD.pair;
END;
)sql";

// read_message takes these by position, 0 to 4. Queries may add columns after them, as the extra
// `rowid AS r` does, but not before or between them.
constexpr const char* kMessageColumns = "id, sender, text, at, citations";
// The order read_task expects, 0 to 10; a new column goes at the end, together with a line there.
constexpr const char* kTaskColumns =
    "id, pair, owner, phase, goal, created, at, invited, proposal_from, proposal, agreement";

// A stored JSON column for SQLite's JSON functions, which fail the whole statement on a damaged
// value: such a value reads as `instead`.
std::string valid_json(const std::string& column, const std::string& instead) {
  // For "record" and "NULL" this gives CASE WHEN json_valid(record) THEN record ELSE NULL END.
  // Both arguments become part of the SQL as they stand, so a text such as '[]' brings its own
  // quotes, and neither may come from a request.
  return "CASE WHEN json_valid(" + column + ") THEN " + column + " ELSE " + instead + " END";
}

constexpr std::string_view kSuggestion = "an assistant's suggestion";

// A suggestion as the assistant's reader made it: {kind, text, sources} or {kind, day, sources}.
json typed_suggestion(const json& stored) {
  // The types that the rest of the program may count on after reading, whatever the stored text
  // held. The table is built once and shared by all calls.
  static const StoredMembers members = {{"kind", StoredType::kText, ""},
                                        {"text", StoredType::kText, nullptr},
                                        {"day", StoredType::kObject, nullptr},
                                        {"sources", StoredType::kArray, json::array()}};
  json record = typed_record(stored, members, kSuggestion);
  // A suggestion made of text has no day, so the nested object is typed just when it is there.
  if (record.contains("day")) record["day"] = typed_day(record["day"], kSuggestion);
  return record;
}

// Citations that cannot be read become an empty list: the message is still shown, without its
// sources.
RoomMessageRow read_message(Statement& s) {
  auto citations = read_stored_strings(s.text(4), "a message's citations");
  return {s.text(0), s.text(1), s.text(2), s.integer(3),
          citations ? std::move(citations).value() : std::vector<std::string>{}};
}

// Keeps the statement's order, so each query has to sort oldest first itself.
std::vector<RoomMessageRow> read_messages(Statement& s) {
  std::vector<RoomMessageRow> rows;
  while (s.step()) rows.push_back(read_message(s));
  return rows;
}

// A NULL agreement stays an empty optional, which is different from an agreement with empty text:
// room_record leaves the member out for the first and would send the second.
TaskRow read_task(Statement& s) {
  TaskRow t;
  t.id = s.text(0);
  t.pair = s.text(1);
  t.owner = s.text(2);
  t.phase = s.text(3);
  t.goal = s.text(4);
  t.created = s.integer(5);
  t.at = s.integer(6);
  t.invited = s.integer(7);
  t.proposal_from = s.text(8);
  t.proposal = s.text(9);
  if (!s.is_null(10)) t.agreement = s.text(10);
  return t;
}

// Expects id, creator, text, accepted, at, the order both memory queries select; `accepted` is
// stored as 0 or 1.
MemoryRow read_memory(Statement& s) {
  return {s.text(0), s.text(1), s.text(2), s.integer(3) != 0, s.integer(4)};
}

// Reads the first column of each row and keeps duplicates. As it steps until no row is left, it
// also carries a DELETE or UPDATE with RETURNING through to its end. A failed step ends the list
// just as the last row does, so a caller that must know asks the statement.
std::vector<std::string> texts(Statement& s) {
  std::vector<std::string> values;
  while (s.step()) values.push_back(s.text(0));
  return values;
}

}  // namespace

// Whether the hits table exists has to be asked before the schema runs, since the schema creates
// it and the answer would then be yes every time. On a new file the fill at the end runs too, but
// joins empty tables and adds nothing.
Status migrate_room(Database& db) {
  auto existing = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'room_search_hits'");
  const bool had_hits = existing.step();
  if (auto created = db.exec(kRoomSchema); !created) return created;
  if (had_hits) return {};
  // A file from before the hits were kept: work out those of the searches standing in it.
  return db.exec(
      "INSERT INTO room_search_hits(pair, user, message, at, row) "
      "SELECT v.pair, v.user, m.id, m.at, m.rowid FROM room_views v JOIN room_messages m ON m.pair = v.pair "
      "WHERE v.mode = 'search' AND instr(lower(m.text), lower(v.value)) > 0");
}

// An unknown pair gives an empty list. The table belongs to the pairing, not to this schema,
// though room_purge hangs on it.
std::vector<std::string> RoomStore::members(const std::string& pair) {
  auto s = db_.prepare("SELECT device FROM pair_members WHERE pair = ?");
  s.bind(1, pair);
  return texts(s);
}

// A member who has saved nothing has no row and gets a default Consents, so callers need no
// separate case for it.
Consents RoomStore::consents(const std::string& pair, const std::string& user) {
  auto s = db_.prepare("SELECT chat_ai, tasks FROM room_consents WHERE pair = ? AND user = ?");
  s.bind(1, pair).bind(2, user);
  if (!s.step()) return {};
  return {s.integer(0) != 0, s.integer(1) != 0};
}

// One row for each member of a pair: the first save inserts it, later ones replace both flags at
// once.
Status RoomStore::set_consents(const std::string& pair, const std::string& user, const Consents& c) {
  auto s = db_.prepare(
      "INSERT INTO room_consents(pair, user, chat_ai, tasks) VALUES(?,?,?,?) "
      "ON CONFLICT(pair, user) DO UPDATE SET chat_ai = excluded.chat_ai, tasks = excluded.tasks");
  s.bind(1, pair).bind(2, user).bind(3, std::int64_t{c.chat_ai}).bind(4, std::int64_t{c.tasks});
  return s.run();
}

// The pair is part of the condition, so an id that belongs to another pair's message reads as not
// found.
std::optional<RoomMessageRow> RoomStore::message(const std::string& pair, const std::string& id) {
  auto s = db_.prepare(std::string("SELECT ") + kMessageColumns + " FROM room_messages WHERE pair = ? AND id = ?");
  s.bind(1, pair).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_message(s);
}

// Looks across all pairs, unlike message(), because the id is the primary key of the whole table:
// an id used in another room would make the insert fail as well.
bool RoomStore::message_id_taken(const std::string& id) {
  auto s = db_.prepare("SELECT 1 FROM room_messages WHERE id = ?");
  s.bind(1, id);
  return s.step();
}

// The insert also fires room_search_hit_added, so a standing search of either partner picks up a
// match without further work here. Citations are stored as a JSON array, "[]" for none, which
// read_message turns back into strings.
Status RoomStore::add_message(const std::string& pair, const RoomMessageRow& m) {
  auto s = db_.prepare("INSERT INTO room_messages(id, pair, sender, text, at, citations) VALUES(?,?,?,?,?,?)");
  s.bind(1, m.id).bind(2, pair).bind(3, m.sender).bind(4, m.text).bind(5, m.at).bind(6, json(m.citations).dump());
  return s.run();
}

// The inner query takes the newest, the outer one turns them oldest first: from messages at 1, 2
// and 3 with a limit of 2 it picks 3 and 2 and returns 2, 3. The people_only test sits inside, so
// the assistant's messages do not use up the limit. Its literal has to match
// room::kAssistantSender.
std::vector<RoomMessageRow> RoomStore::recent_messages(const std::string& pair, std::int64_t limit, bool people_only) {
  auto s = db_.prepare(std::string("SELECT * FROM (SELECT ") + kMessageColumns + ", rowid AS r FROM room_messages " +
                       "WHERE pair = ?" + (people_only ? " AND sender <> 'assistant'" : "") +
                       " ORDER BY at DESC, r DESC LIMIT ?) ORDER BY at, r");
  s.bind(1, pair).bind(2, limit);
  return read_messages(s);
}

// The limit is needed here too: the insert trigger adds a hit for each new match and removes none,
// so a search can hold more hits than it was set with. Text and citations come from the message
// itself, as a hit stores just its id and place.
std::vector<RoomMessageRow> RoomStore::search_hits(const std::string& pair, const std::string& user,
                                                   std::int64_t limit) {
  auto s = db_.prepare(
      "SELECT m.id, m.sender, m.text, m.at, m.citations FROM "
      "(SELECT message, at, row FROM room_search_hits WHERE pair = ? AND user = ? ORDER BY at DESC, row DESC LIMIT ?) h "
      "JOIN room_messages m ON m.id = h.message ORDER BY h.at, h.row");
  s.bind(1, pair).bind(2, user).bind(3, limit);
  return read_messages(s);
}

std::vector<RoomMessageRow> RoomStore::messages_around(const std::string& pair, const std::string& id,
                                                       std::int64_t context) {
  auto anchor = db_.prepare("SELECT at, rowid FROM room_messages WHERE pair = ? AND id = ?");
  // The anchor must be in this pair; once it has been deleted or has expired the result is empty,
  // and the view shows an empty list.
  anchor.bind(1, pair).bind(2, id);
  if (!anchor.step()) return {};
  std::int64_t at = anchor.integer(0), row = anchor.integer(1);
  // Position is the pair (at, rowid). If the anchor is row 7 of moment 100, row 6 of that moment
  // falls before it and row 8 after it; comparing `at` alone would lose such neighbours or show
  // them twice.
  auto before = db_.prepare(std::string("SELECT * FROM (SELECT ") + kMessageColumns +
                            ", rowid AS r FROM room_messages WHERE pair = ? AND (at < ? OR (at = ? AND rowid < ?)) "
                            "ORDER BY at DESC, r DESC LIMIT ?) ORDER BY at, r");
  before.bind(1, pair).bind(2, at).bind(3, at).bind(4, row).bind(5, context);
  auto rows = read_messages(before);
  // This half includes the anchor through >=, hence context + 1. With a context of 3 that makes at
  // most 3 + 4 = 7 messages, fewer near either end of the chat. Both halves are oldest first, so
  // the second can simply follow the first.
  auto rest = db_.prepare(std::string("SELECT ") + kMessageColumns +
                          ", rowid AS r FROM room_messages WHERE pair = ? AND (at > ? OR (at = ? AND rowid >= ?)) "
                          "ORDER BY at, r LIMIT ?");
  rest.bind(1, pair).bind(2, at).bind(3, at).bind(4, row).bind(5, context + 1);
  for (auto& m : read_messages(rest)) rows.push_back(std::move(m));
  return rows;
}

// What the assistant drew from a message goes with it: its answers that cite the message and the
// suggestions that name it as a source. One transaction covers it all, so no answer outlives its
// deleted source because a later step failed.
Status RoomStore::delete_message(const std::string& pair, const std::string& id) {
  return in_transaction(db_, [&]() -> Status {
    // Counted before the deletes, since the triggers lower the counts as messages go. A search at
    // 40 that drops to 39 is run again; one whose count is unchanged lost nothing and costs no
    // scan.
    const auto before = kept_hits(db_, pair);
    // json_each gives one row for each cited id, so the comparison is with whole ids, not with
    // parts of the stored text. A damaged list reads as '[]', cites nothing and leaves its message
    // in place.
    auto citing = db_.prepare(
        "DELETE FROM room_messages WHERE pair = ? AND sender = 'assistant' AND "
        "EXISTS (SELECT 1 FROM json_each(" + valid_json("room_messages.citations", "'[]'") + ") WHERE value = ?)");
    citing.bind(1, pair).bind(2, id);
    if (auto done = citing.run(); !done) return done;
    auto drawn = db_.prepare(
        "DELETE FROM room_suggestions WHERE pair = ? AND "
        "EXISTS (SELECT 1 FROM json_each(" + valid_json("room_suggestions.record", "'{}'") + ", '$.sources') WHERE value = ?)");
    drawn.bind(1, pair).bind(2, id);
    if (auto done = drawn.run(); !done) return done;
    auto s = db_.prepare("DELETE FROM room_messages WHERE pair = ? AND id = ?");
    s.bind(1, pair).bind(2, id);
    if (auto done = s.run(); !done) return done;
    // A search that lost one of its newest matches looks again, so an older one takes its place.
    // (The sweep takes the oldest messages, which never leaves such a gap.)
    for (const auto& after : kept_hits(db_, pair))
      for (const auto& earlier : before)
        if (earlier.user == after.user && after.count < earlier.count)
          if (auto found = find_newest_hits(db_, pair, after.user, after.query); !found) return found;
    return {};
  });
}

// Keeps the newest `keep` messages: with 1,003 stored and 1,000 to keep, the three oldest go. The
// pair is tested in the outer query as well, because other pairs' rowids are not in the inner list
// either and their messages would be deleted. The numbered parameter ?1 lets one bind serve both
// places.
Status RoomStore::trim_messages(const std::string& pair, std::int64_t keep) {
  auto s = db_.prepare(
      "DELETE FROM room_messages WHERE pair = ?1 AND rowid NOT IN "
      "(SELECT rowid FROM room_messages WHERE pair = ?1 ORDER BY at DESC, rowid DESC LIMIT ?2)");
  s.bind(1, pair).bind(2, keep);
  return s.run();
}

// Works across all pairs and returns those that lost something. RETURNING names the pair once for
// each message, so five expired messages of one pair give five rows, which the set brings down to
// one. A message at exactly `before` stays.
std::vector<std::string> RoomStore::expire_messages(std::int64_t before) {
  auto s = db_.prepare("DELETE FROM room_messages WHERE at < ? RETURNING pair");
  s.bind(1, before);
  auto pairs = texts(s);
  std::set<std::string> unique(pairs.begin(), pairs.end());
  return {unique.begin(), unique.end()};
}

// Proposals and confirmed memories come mixed, told apart by `accepted`. Oldest first is what
// room_record needs, since it drops the oldest when the list is too long.
std::vector<MemoryRow> RoomStore::memories(const std::string& pair) {
  auto s = db_.prepare("SELECT id, creator, text, accepted, at FROM room_memories WHERE pair = ? ORDER BY at, rowid");
  s.bind(1, pair);
  std::vector<MemoryRow> rows;
  while (s.step()) rows.push_back(read_memory(s));
  return rows;
}

// This is the lookup that ties a memory to a pair: accept_memory and delete_memory go by the id
// alone, so a caller has to find the memory here before using either.
std::optional<MemoryRow> RoomStore::memory(const std::string& pair, const std::string& id) {
  auto s = db_.prepare("SELECT id, creator, text, accepted, at FROM room_memories WHERE pair = ? AND id = ?");
  s.bind(1, pair).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_memory(s);
}

// Confirmed and proposed memories are counted apart because each has its own limit in
// room_limits.h. COUNT gives a row even for an empty table, so the 0 at the end stands for a read
// that failed.
std::int64_t RoomStore::memory_count(const std::string& pair, bool accepted) {
  auto s = db_.prepare("SELECT COUNT(*) FROM room_memories WHERE pair = ? AND accepted = ?");
  s.bind(1, pair).bind(2, std::int64_t{accepted});
  return s.step() ? s.integer(0) : 0;
}

Status RoomStore::add_memory(const std::string& pair, const MemoryRow& m) {
  auto s = db_.prepare("INSERT INTO room_memories(id, pair, creator, text, accepted, at) VALUES(?,?,?,?,?,?)");
  s.bind(1, m.id).bind(2, pair).bind(3, m.creator).bind(4, m.text).bind(5, std::int64_t{m.accepted}).bind(6, m.at);
  return s.run();
}

// Changes the flag alone: creator, text and `at` stay, so a confirmed memory keeps its place in
// the list.
Status RoomStore::accept_memory(const std::string& id) {
  auto s = db_.prepare("UPDATE room_memories SET accepted = 1 WHERE id = ?");
  s.bind(1, id);
  return s.run();
}

Status RoomStore::delete_memory(const std::string& id) {
  auto s = db_.prepare("DELETE FROM room_memories WHERE id = ?");
  s.bind(1, id);
  return s.run();
}

// Rowid order is the order of arrival, the newest last, so room_record can keep the newest when
// the bytes run out.
std::vector<SuggestionRow> RoomStore::suggestions(const std::string& pair) {
  auto s = db_.prepare("SELECT id, kind, record FROM room_suggestions WHERE pair = ? ORDER BY rowid");
  s.bind(1, pair);
  std::vector<SuggestionRow> rows;
  while (s.step()) {
    auto record = read_stored_json(s.text(2), StoredShape::kObject, kSuggestion);
    if (record) rows.push_back({s.text(0), s.text(1), typed_suggestion(record.value())});  // a damaged one is not offered
  }
  return rows;
}

// Replaces the suggestions of one kind and leaves the other kinds alone; an empty list just clears
// the kind. In one transaction, so a failed insert brings the earlier suggestions back.
Status RoomStore::replace_suggestions(const std::string& pair, const std::string& kind,
                                      const std::vector<json>& records) {
  return in_transaction(db_, [&]() -> Status {
    auto old = db_.prepare("DELETE FROM room_suggestions WHERE pair = ? AND kind = ?");
    old.bind(1, pair).bind(2, kind);
    if (auto done = old.run(); !done) return done;
    for (const auto& record : records) {
      auto s = db_.prepare("INSERT INTO room_suggestions(id, pair, kind, record) VALUES(?,?,?,?)");
      s.bind(1, random_uuid()).bind(2, pair).bind(3, kind).bind(4, record.dump());
      if (auto done = s.run(); !done) return done;
    }
    // The newest win when both kinds together would exceed the bound.
    auto trim = db_.prepare(
        "DELETE FROM room_suggestions WHERE pair = ?1 AND rowid NOT IN "
        "(SELECT rowid FROM room_suggestions WHERE pair = ?1 ORDER BY rowid DESC LIMIT ?2)");
    // With five of another kind stored and six new ones, eleven stand against a bound of 8, and
    // the three lowest rowids go, all from the older kind. More than eight new records would push
    // out the first of their own as well.
    trim.bind(1, pair).bind(2, room::kSuggestionsMax);
    return trim.run();
  });
}

// The text has to be equal in full, case included. A damaged record reads as NULL, which equals
// nothing, so it is left where it is.
Status RoomStore::drop_memory_suggestions(const std::string& pair, const std::string& text) {
  auto s = db_.prepare(
      "DELETE FROM room_suggestions WHERE pair = ? AND kind = 'memory' AND json_extract(" + valid_json("record", "NULL") +
      ", '$.text') = ?");
  s.bind(1, pair).bind(2, text);
  return s.run();
}

// The newest created come first, and room_record relies on it: it stops at the first task that
// does not fit. A later change moves `at` but not the task's place here.
std::vector<TaskRow> RoomStore::tasks(const std::string& pair) {
  auto s = db_.prepare(std::string("SELECT ") + kTaskColumns + " FROM room_tasks WHERE pair = ? ORDER BY created DESC, rowid DESC");
  s.bind(1, pair);
  std::vector<TaskRow> rows;
  while (s.step()) rows.push_back(read_task(s));
  return rows;
}

// Finds any task of the pair, the partner's unsent drafts included, so who may see or change it is
// for the caller to decide.
std::optional<TaskRow> RoomStore::task(const std::string& pair, const std::string& id) {
  auto s = db_.prepare(std::string("SELECT ") + kTaskColumns + " FROM room_tasks WHERE pair = ? AND id = ?");
  s.bind(1, pair).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_task(s);
}

bool RoomStore::task_id_taken(const std::string& id) {
  auto s = db_.prepare("SELECT 1 FROM room_tasks WHERE id = ?");
  s.bind(1, id);
  return s.step();
}

// Proposal and agreement are not written: a new row takes the column defaults, an empty proposal
// and a NULL agreement, even if `t` carries values for them.
Status RoomStore::add_task(const TaskRow& t) {
  auto s = db_.prepare(
      "INSERT INTO room_tasks(id, pair, owner, phase, goal, created, at, invited) VALUES(?,?,?,?,?,?,?,?)");
  s.bind(1, t.id).bind(2, t.pair).bind(3, t.owner).bind(4, t.phase).bind(5, t.goal).bind(6, t.created).bind(7, t.at);
  s.bind(8, t.invited);
  return s.run();
}

// Writes the whole changeable part of the row, so `t` should come from a fresh read; an outdated
// copy would put old values back. Id, pair, owner and `created` stay as they were added.
Status RoomStore::update_task(const TaskRow& t) {
  auto s = db_.prepare(
      "UPDATE room_tasks SET phase = ?, goal = ?, at = ?, invited = ?, proposal_from = ?, proposal = ?, agreement = ? "
      "WHERE id = ?");
  s.bind(1, t.phase).bind(2, t.goal).bind(3, t.at).bind(4, t.invited).bind(5, t.proposal_from).bind(6, t.proposal);
  // SQLite treats an unbound parameter as NULL, so skipping the bind clears the agreement instead
  // of keeping the stored one.
  if (t.agreement)
    s.bind(7, *t.agreement);
  s.bind(8, t.id);
  return s.run();
}

Expected<std::vector<TaskRow>> RoomStore::drop_ended_tasks(const std::string& pair, std::int64_t keep) {
  // The limit is the pair's surplus, open tasks included: 14 tasks with 12 to keep allow 2, and if
  // just one has ended, one goes. max(0, ...) is essential, because SQLite reads a negative LIMIT
  // as no limit: 10 tasks would give -2 and remove every ended one.
  auto s = db_.prepare(std::string("SELECT ") + kTaskColumns +
                       " FROM room_tasks WHERE pair = ? AND phase IN ('declined', 'closed', 'agreed') "
                       "ORDER BY at, rowid LIMIT max(0, (SELECT COUNT(*) FROM room_tasks WHERE pair = ?) - ?)");
  s.bind(1, pair).bind(2, pair).bind(3, keep);
  std::vector<TaskRow> ended;
  while (s.step()) ended.push_back(read_task(s));
  // step() also returns false on an error, so without this check a broken read would pass for a
  // shorter list.
  if (s.failed()) return fail("storage: reading ended tasks");
  if (ended.empty()) return ended;
  Status removed = in_transaction(db_, [&]() -> Status {
    // Turns and shares carry the task's id without a foreign key, so nothing removes them unless
    // it is done here. A table name cannot be bound as a parameter, hence the fixed list pasted
    // into the SQL.
    for (const auto& task : ended) {
      for (const char* table : {"room_task_turns", "room_task_shares"}) {
        auto d = db_.prepare(std::string("DELETE FROM ") + table + " WHERE task = ?");
        d.bind(1, task.id);
        if (auto done = d.run(); !done) return done;
      }
      auto d = db_.prepare("DELETE FROM room_tasks WHERE id = ?");
      d.bind(1, task.id);
      if (auto done = d.run(); !done) return done;
    }
    return {};
  });
  if (!removed) return fail(removed.error());
  return ended;
}

// Counts by person, not by pair, and whatever became of the task: a declined or closed invitation
// still counts while its row is kept. `invited` is 0 for a draft, and the second test keeps drafts
// out even when `since` is 0 or less.
std::int64_t RoomStore::invitations_since(const std::string& owner, std::int64_t since) {
  auto s = db_.prepare("SELECT COUNT(*) FROM room_tasks WHERE owner = ? AND invited >= ? AND invited > 0");
  s.bind(1, owner).bind(2, since);
  return s.step() ? s.integer(0) : 0;
}

// Turns are private, and this filter by user is what keeps one partner's out of the other's state.
// Rowid gives the order in which they were added.
std::vector<TurnRow> RoomStore::turns(const std::string& task, const std::string& user) {
  auto s = db_.prepare("SELECT role, text FROM room_task_turns WHERE task = ? AND user = ? ORDER BY rowid");
  s.bind(1, task).bind(2, user);
  std::vector<TurnRow> rows;
  while (s.step()) rows.push_back({s.text(0), s.text(1)});
  return rows;
}

// Rows of every role count, so a question and an answer stored as two turns count as two.
std::int64_t RoomStore::turn_count(const std::string& task, const std::string& user) {
  auto s = db_.prepare("SELECT COUNT(*) FROM room_task_turns WHERE task = ? AND user = ?");
  s.bind(1, task).bind(2, user);
  return s.step() ? s.integer(0) : 0;
}

// Turns handed over together are stored together or not at all, in the order of the list, which
// turns() later relies on.
Status RoomStore::add_turns(const std::string& task, const std::string& user, const std::vector<TurnRow>& turns) {
  return in_transaction(db_, [&]() -> Status {
    for (const auto& turn : turns) {
      auto s = db_.prepare("INSERT INTO room_task_turns(task, user, role, text) VALUES(?,?,?,?)");
      s.bind(1, task).bind(2, user).bind(3, turn.role).bind(4, turn.text);
      if (auto done = s.run(); !done) return done;
    }
    return {};
  });
}

// No user is asked for, unlike in turns(): what has been shared is meant for both partners.
std::vector<ShareRow> RoomStore::shares(const std::string& task) {
  auto s = db_.prepare("SELECT sender, text FROM room_task_shares WHERE task = ? ORDER BY rowid");
  s.bind(1, task);
  std::vector<ShareRow> rows;
  while (s.step()) rows.push_back({s.text(0), s.text(1)});
  return rows;
}

Status RoomStore::add_share(const std::string& task, const ShareRow& share) {
  auto s = db_.prepare("INSERT INTO room_task_shares(task, sender, text) VALUES(?,?,?)");
  s.bind(1, task).bind(2, share.from).bind(3, share.text);
  return s.run();
}

std::vector<std::string> RoomStore::expire_tasks(std::int64_t now, std::int64_t invited_before,
                                                 std::int64_t created_before) {
  std::set<std::string> pairs;
  // Lapsed invitations are closed, not deleted, and `at` becomes the moment of closing, which
  // drop_ended_tasks later sorts by. This statement stands outside the transaction below, so the
  // closings hold even if the deletes fail.
  auto lapsed = db_.prepare(
      "UPDATE room_tasks SET phase = 'closed', at = ? WHERE phase = 'pending' AND invited < ? RETURNING pair");
  lapsed.bind(1, now).bind(2, invited_before);
  for (auto& pair : texts(lapsed)) pairs.insert(std::move(pair));
  (void)in_transaction(db_, [&]() -> Status {
    // Turns and shares first, while the tasks that lead to them still exist. Age goes by
    // `created`, so recent activity does not prolong a task.
    for (const char* table : {"room_task_turns", "room_task_shares"}) {
      auto s = db_.prepare(std::string("DELETE FROM ") + table +
                           " WHERE task IN (SELECT id FROM room_tasks WHERE created < ?)");
      s.bind(1, created_before);
      if (auto done = s.run(); !done) return done;
    }
    auto old = db_.prepare("DELETE FROM room_tasks WHERE created < ? RETURNING pair");
    old.bind(1, created_before);
    // A task may be closed above and deleted here in the same call; the set still names its pair
    // once.
    for (auto& pair : texts(old)) pairs.insert(std::move(pair));
    // texts() ends quietly on an error, so the statement is asked itself; a failure returned here
    // keeps the transaction from committing half of the cleanup.
    return old.failed() ? Status(fail("storage: expiring tasks")) : Status();
  });
  return {pairs.begin(), pairs.end()};
}

// A member has at most one view, a search or a located message, as the primary key is (pair,
// user); no row means no view.
std::optional<SearchView> RoomStore::view(const std::string& pair, const std::string& user) {
  auto s = db_.prepare("SELECT mode, value FROM room_views WHERE pair = ? AND user = ?");
  s.bind(1, pair).bind(2, user);
  if (!s.step()) return std::nullopt;
  return SearchView{s.text(0), s.text(1)};
}

Status RoomStore::set_view(const std::string& pair, const std::string& user, const SearchView& view) {
  auto current = this->view(pair, user);
  if (current && current->mode == view.mode && current->value == view.value) return {};  // a retry: nothing to redo
  return in_transaction(db_, [&]() -> Status {
    // The view and its hits change in one transaction. Otherwise a failure between them could
    // leave a new query showing the matches of the old one.
    auto s = db_.prepare(
        "INSERT INTO room_views(pair, user, mode, value) VALUES(?,?,?,?) "
        "ON CONFLICT(pair, user) DO UPDATE SET mode = excluded.mode, value = excluded.value");
    s.bind(1, pair).bind(2, user).bind(3, view.mode).bind(4, view.value);
    if (auto done = s.run(); !done) return done;
    // A located message is looked up through messages_around at each read, so the hits of an
    // earlier search have no further use.
    if (view.mode != "search") {
      auto old = db_.prepare("DELETE FROM room_search_hits WHERE pair = ? AND user = ?");
      old.bind(1, pair).bind(2, user);
      return old.run();
    }
    // The one look through the chat a search costs; from here on the triggers keep its hits.
    return find_newest_hits(db_, pair, user, view.value);
  });
}

// The table holds one day for each pair, the last one used; asking about another day finds no row
// and gives 0, which is how the quota starts afresh without a reset.
std::int64_t RoomStore::quota_used(const std::string& pair, const std::string& day) {
  auto s = db_.prepare("SELECT used FROM room_quota WHERE pair = ? AND day = ?");
  s.bind(1, pair).bind(2, day);
  return s.step() ? s.integer(0) : 0;
}

// The expressions in SET see the row as it was, so CASE compares the stored day although `day` is
// assigned in the same statement. A count of 7 becomes 8 on the same day and 1 on a different one.
Status RoomStore::count_use(const std::string& pair, const std::string& day) {
  auto s = db_.prepare(
      "INSERT INTO room_quota(pair, day, used) VALUES(?1, ?2, 1) ON CONFLICT(pair) DO UPDATE SET "
      "used = CASE WHEN day = ?2 THEN used + 1 ELSE 1 END, day = ?2");
  s.bind(1, pair).bind(2, day);
  return s.run();
}

std::optional<std::string> RoomStore::ai_error(const std::string& pair, const std::string& user) {
  auto s = db_.prepare("SELECT code FROM room_ai_errors WHERE pair = ? AND user = ?");
  s.bind(1, pair).bind(2, user);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// Without a code the row is deleted, and room_record then sends no `error`. A new code replaces
// the last one, so each member has at most one.
Status RoomStore::set_ai_error(const std::string& pair, const std::string& user,
                               const std::optional<std::string>& code) {
  if (!code) {
    auto s = db_.prepare("DELETE FROM room_ai_errors WHERE pair = ? AND user = ?");
    s.bind(1, pair).bind(2, user);
    return s.run();
  }
  auto s = db_.prepare(
      "INSERT INTO room_ai_errors(pair, user, code) VALUES(?,?,?) "
      "ON CONFLICT(pair, user) DO UPDATE SET code = excluded.code");
  s.bind(1, pair).bind(2, user).bind(3, *code);
  return s.run();
}

}  // namespace nookling::relay
