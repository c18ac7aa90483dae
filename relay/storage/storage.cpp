/*
 * Keeps devices, pairings, pairing codes and requests, problem reports and actions as rows of one
 * SQLite file. `open` must come first: it prepares the folder, opens the connection and applies
 * the schema plan; the methods after it share that one connection. Each method prepares a constant
 * SQL text, binds its values by position and either runs it to a `Status` or copies the rows out
 * before the statement goes back to the cache. Changes that take two statements run inside
 * `in_transaction`, so both happen or neither. Times are plain integers passed in by the caller;
 * no clock is read here.
 */
#include "relay/storage/storage.h"

#include <filesystem>

#include "relay/core/random_ids.h"
#include "relay/storage/data_folder.h"
#include "relay/storage/stored_json.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// The tables as first written. IF NOT EXISTS leaves a table that is already there as it is, so a
// column added to this text would never reach an existing file; that takes a schema step.
// `foreign_keys` and `synchronous` belong to the connection, not the file, so they must be set
// again at every open, and SQLite ignores a change of `foreign_keys` while a transaction is open:
// run this text outside one.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA foreign_keys = ON;
PRAGMA temp_store = MEMORY;
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY,
  public_key BLOB NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  label TEXT NOT NULL,
  created INTEGER NOT NULL,
  dnd INTEGER NOT NULL DEFAULT 0,
  profile TEXT,
  profile_expires INTEGER NOT NULL DEFAULT 0,
  telemetry INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS pair_members (
  device TEXT PRIMARY KEY REFERENCES devices(id),
  pair TEXT NOT NULL,
  peer TEXT NOT NULL REFERENCES devices(id)
);
CREATE INDEX IF NOT EXISTS pair_members_pair ON pair_members(pair);
CREATE TABLE IF NOT EXISTS pair_codes (
  code TEXT PRIMARY KEY,
  device TEXT NOT NULL UNIQUE REFERENCES devices(id),
  expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS pair_requests (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL UNIQUE REFERENCES devices(id),
  requester TEXT NOT NULL UNIQUE REFERENCES devices(id),
  phrase TEXT NOT NULL,
  expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS problem_reports (
  ticket TEXT PRIMARY KEY,
  device TEXT NOT NULL,
  category TEXT NOT NULL,
  trace TEXT,
  at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS problem_reports_by_device ON problem_reports(device, at);
CREATE TABLE IF NOT EXISTS actions (
  id TEXT PRIMARY KEY,
  pair TEXT NOT NULL,
  sender TEXT NOT NULL,
  recipient TEXT NOT NULL,
  letter INTEGER NOT NULL,
  record TEXT NOT NULL,
  at INTEGER NOT NULL,
  expires INTEGER NOT NULL,
  phase TEXT NOT NULL,
  replied INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS actions_mailbox ON actions(recipient, letter, at);
CREATE INDEX IF NOT EXISTS actions_pair ON actions(pair);
CREATE INDEX IF NOT EXISTS actions_expires ON actions(expires);
)sql";

// Null until the person shares a status; a damaged one reads as none shared.
json read_profile(Statement& s, int column) {
  // The NULL test comes first because `text()` turns a NULL into an empty string, which would then
  // be parsed as if it had been stored.
  return s.is_null(column) ? json() : stored_json_or_null(s.text(column), StoredShape::kObject, "a device's profile");
}

// The Action as action.send made it; the letter's text and drawing are there when it has them.
json typed_action_record(std::string_view text) {
  constexpr std::string_view kWhat = "an action's record";
  // Built once, on the first call, and shared by all later ones. The third value of each entry is
  // its default: `text` and `drawing` have null there, since an action may lack them.
  static const StoredMembers members = {{"id", StoredType::kText, ""},          {"pairId", StoredType::kText, ""},
                                        {"kind", StoredType::kText, ""},        {"at", StoredType::kInteger, 0},
                                        {"expires", StoredType::kInteger, 0},   {"text", StoredType::kText, nullptr},
                                        {"drawing", StoredType::kObject, nullptr}};
  return typed_record(stored_json_or_null(text, StoredShape::kObject, kWhat), members, kWhat);
}

// Reads the row the statement stands on and does not step, so the caller must have had true from
// `step()` first. The positions are those of `kActionColumns`.
ActionRow read_action(Statement& s) {
  ActionRow row;
  row.id = s.text(0);
  row.pair = s.text(1);
  row.sender = s.text(2);
  row.recipient = s.text(3);
  row.letter = s.integer(4) != 0;
  row.record = typed_action_record(s.text(5));  // null: listed nowhere
  row.at = s.integer(6);
  row.expires = s.integer(7);
  row.phase = s.text(8);
  row.replied = s.integer(9) != 0;
  return row;
}

// `read_action` picks these up by number: a column put in the middle shifts all that follow, so
// change both together.
constexpr const char* kActionColumns = "id, pair, sender, recipient, letter, record, at, expires, phase, replied";
// The columns read_device and read_request read, in their order.
constexpr const char* kDeviceColumns = "id, public_key, token_hash, label, created, dnd, profile";
// Also the RETURNING list of `expire_requests`, so deleted rows come back in the same order as
// selected ones.
constexpr const char* kRequestColumns = "id, owner, requester, phrase, expires";

}  // namespace

// The folder is dealt with before `Database::open`, which creates the file when it is missing. A
// failing schema step returns its error, and the local `storage` closes the connection on the way
// out. The constructor is private, hence `new` here instead of `make_unique`.
Expected<std::unique_ptr<Storage>> Storage::open(const std::string& data_dir, const SchemaPlan& plan) {
  if (auto kept = make_data_folder_private(data_dir, file_in(data_dir)); !kept) return fail(kept.error());
  auto db = Database::open(file_in(data_dir));
  if (!db) return fail(db.error());
  std::unique_ptr<Storage> storage(new Storage(std::move(db).value()));
  if (auto migrated = apply_schema(storage->db_, plan); !migrated) return fail(migrated.error());
  return storage;
}

std::string Storage::file_in(const std::string& data_dir) {
  return (std::filesystem::path(data_dir) / "relay.sqlite3").string();
}

// Goes through `exec` because the text holds many statements; `prepare` would compile only the
// first.
Status Storage::create_tables(Database& db) { return db.exec(kSchema); }

// Writes five columns only: `dnd` and `profile` of the row passed in are ignored, and the table's
// defaults (0 and NULL) apply. An id or token hash already in the table makes the insert fail.
Status Storage::add_device(const DeviceRow& d) {
  auto s = db_.prepare("INSERT INTO devices(id, public_key, token_hash, label, created) VALUES(?,?,?,?,?)");
  s.bind(1, d.id).bind_blob(2, d.public_key).bind(3, d.token_hash).bind(4, d.label).bind(5, d.created);
  return s.run();
}

// The foreign keys have no ON DELETE action, so the delete fails while a pairing, code or request
// still names the device. Reports and actions do not reference `devices` and neither block it nor
// go with it.
Status Storage::remove_device(const std::string& id) {
  auto s = db_.prepare("DELETE FROM devices WHERE id = ?");
  s.bind(1, id);
  return s.run();
}

// Steps the statement itself, unlike `read_action`. One step is enough: both callers look up a
// unique column, so there is one row at most.
std::optional<DeviceRow> Storage::read_device(Statement& s) {
  if (!s.step()) return std::nullopt;
  DeviceRow d;
  d.id = s.text(0);
  d.public_key = s.blob(1);
  d.token_hash = s.text(2);
  d.label = s.text(3);
  d.created = s.integer(4);
  d.dnd = s.integer(5) != 0;
  d.profile = read_profile(s, 6);
  return d;
}

std::optional<DeviceRow> Storage::device(const std::string& id) {
  auto s = db_.prepare(std::string("SELECT ") + kDeviceColumns + " FROM devices WHERE id = ?");
  s.bind(1, id);
  return read_device(s);
}

std::optional<DeviceRow> Storage::device_by_token_hash(const std::string& token_hash) {
  auto s = db_.prepare(std::string("SELECT ") + kDeviceColumns + " FROM devices WHERE token_hash = ?");
  s.bind(1, token_hash);
  return read_device(s);
}

// Selects just two columns, so the positions are 0 and 1 here, not those of `kDeviceColumns`.
std::optional<DevicePresence> Storage::presence(const std::string& id) {
  auto s = db_.prepare("SELECT dnd, profile FROM devices WHERE id = ?");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return DevicePresence{s.integer(0) != 0, read_profile(s, 1)};
}

// An id that matches no row still gives success, as SQLite counts an UPDATE of nothing as done.
// The same holds for the other updates and deletes by id below.
Status Storage::set_dnd(const std::string& id, bool dnd) {
  auto s = db_.prepare("UPDATE devices SET dnd = ? WHERE id = ?");
  s.bind(1, dnd ? 1 : 0).bind(2, id);
  return s.run();
}

// `profile` must be a JSON object: `value()` throws on anything else, null included. Its `expires`
// is copied to a column of its own so that `lapsed_profiles` can search without parsing JSON; a
// profile without one stores 0, which means it does not lapse.
Status Storage::set_profile(const std::string& id, const json& profile) {
  auto s = db_.prepare("UPDATE devices SET profile = ?, profile_expires = ? WHERE id = ?");
  s.bind(1, profile.dump()).bind(2, profile.value("expires", std::int64_t{0})).bind(3, id);
  return s.run();
}

Status Storage::set_telemetry(const std::string& id, bool enabled) {
  auto s = db_.prepare("UPDATE devices SET telemetry = ? WHERE id = ?");
  s.bind(1, enabled ? 1 : 0).bind(2, id);
  return s.run();
}

// The column is read only once a row is ready; an unknown device counts as off.
bool Storage::telemetry_enabled(const std::string& id) {
  auto s = db_.prepare("SELECT telemetry FROM devices WHERE id = ?");
  s.bind(1, id);
  return s.step() && s.integer(0) != 0;
}

Status Storage::add_report(const std::string& ticket, const std::string& device, const std::string& category,
                           const std::string& trace, std::int64_t at) {
  auto s = db_.prepare("INSERT INTO problem_reports(ticket, device, category, trace, at) VALUES(?,?,?,?,?)");
  s.bind(1, ticket).bind(2, device).bind(3, category).bind(4, trace).bind(5, at);
  return s.run();
}

// `?1` stands in two places but is bound once. Reports with the same time are ranked by rowid, the
// later insert first: with times 10, 20, 20 and `kept` 2, the one at 10 goes. A `kept` of 0
// removes all of the device's reports, while a negative one removes none, since SQLite takes a
// negative LIMIT as no limit.
Status Storage::keep_latest_reports(const std::string& device, std::int64_t kept) {
  auto s = db_.prepare(
      "DELETE FROM problem_reports WHERE device = ?1 AND rowid NOT IN "
      "(SELECT rowid FROM problem_reports WHERE device = ?1 ORDER BY at DESC, rowid DESC LIMIT ?2)");
  s.bind(1, device).bind(2, kept);
  return s.run();
}

// A report made exactly at `cutoff` stays.
Status Storage::delete_reports_before(std::int64_t cutoff) {
  auto s = db_.prepare("DELETE FROM problem_reports WHERE at < ?");
  s.bind(1, cutoff);
  return s.run();
}

// With `profile_expires` 5000 the device is listed from `now` 5000 on, not at 4999. It stays
// listed on later calls until `set_profile` stores a later time or 0, as nothing is changed here.
std::vector<std::string> Storage::lapsed_profiles(std::int64_t now) {
  auto s = db_.prepare("SELECT id FROM devices WHERE profile_expires > 0 AND profile_expires <= ?");
  s.bind(1, now);
  std::vector<std::string> ids;
  while (s.step()) ids.push_back(s.text(0));
  return ids;
}

std::optional<PairLink> Storage::pair_of(const std::string& device) {
  auto s = db_.prepare("SELECT pair, peer FROM pair_members WHERE device = ?");
  s.bind(1, device);
  if (!s.step()) return std::nullopt;
  return PairLink{s.text(0), s.text(1)};
}

// Each member gets a row naming the other, so `pair_of` finds the partner from either side with
// one lookup by key. Both rows go in with one INSERT: if either device is already paired, or `a`
// equals `b`, the primary key on `device` refuses the whole of it. Both devices must exist.
Expected<std::string> Storage::create_pair(const std::string& a, const std::string& b) {
  std::string pair = random_uuid();
  auto status = in_transaction(db_, [&]() -> Status {
    auto s = db_.prepare("INSERT INTO pair_members(device, pair, peer) VALUES(?,?,?),(?,?,?)");
    s.bind(1, a).bind(2, pair).bind(3, b).bind(4, b).bind(5, pair).bind(6, a);
    return s.run();
  });
  if (!status) return fail(status.error());
  return pair;
}

// When the caller already has a transaction open, this becomes a savepoint of it and lasts only if
// the outer one commits.
Status Storage::dissolve_pair(const std::string& pair) {
  return in_transaction(db_, [&]() -> Status {
    auto members = db_.prepare("DELETE FROM pair_members WHERE pair = ?");
    members.bind(1, pair);
    if (auto done = members.run(); !done) return done;
    auto actions = db_.prepare("DELETE FROM actions WHERE pair = ?");
    actions.bind(1, pair);
    return actions.run();
  });
}

// The old code must go first, because `device` is UNIQUE and the insert would fail beside it. If
// the new code is already taken by another device, the insert fails and the rollback brings the
// old code back.
Status Storage::set_code(const std::string& device, const std::string& code, std::int64_t expires) {
  return in_transaction(db_, [&]() -> Status {
    auto old = db_.prepare("DELETE FROM pair_codes WHERE device = ?");
    old.bind(1, device);
    if (auto done = old.run(); !done) return done;
    auto s = db_.prepare("INSERT INTO pair_codes(code, device, expires) VALUES(?,?,?)");
    s.bind(1, code).bind(2, device).bind(3, expires);
    return s.run();
  });
}

// Returned with its expiry even when that has passed; comparing it with the current time is left
// to the caller, here and in `find_code`.
std::optional<std::pair<std::string, std::int64_t>> Storage::code_of(const std::string& device) {
  auto s = db_.prepare("SELECT code, expires FROM pair_codes WHERE device = ?");
  s.bind(1, device);
  if (!s.step()) return std::nullopt;
  return std::make_pair(s.text(0), s.integer(1));
}

std::optional<std::pair<std::string, std::int64_t>> Storage::find_code(const std::string& code) {
  auto s = db_.prepare("SELECT device, expires FROM pair_codes WHERE code = ?");
  s.bind(1, code);
  if (!s.step()) return std::nullopt;
  return std::make_pair(s.text(0), s.integer(1));
}

Status Storage::delete_code_of(const std::string& device) {
  auto s = db_.prepare("DELETE FROM pair_codes WHERE device = ?");
  s.bind(1, device);
  return s.run();
}

// Deletes and reports in one statement, so the owners returned are exactly those whose rows went.
// A code that expires at 1000 is removed when `now` is 1000.
std::vector<std::string> Storage::expire_codes(std::int64_t now) {
  auto s = db_.prepare("DELETE FROM pair_codes WHERE expires <= ? RETURNING device");
  s.bind(1, now);
  std::vector<std::string> owners;
  while (s.step()) owners.push_back(s.text(0));
  return owners;
}

Status Storage::add_request(const PairRequestRow& r) {
  auto s = db_.prepare("INSERT INTO pair_requests(id, owner, requester, phrase, expires) VALUES(?,?,?,?,?)");
  s.bind(1, r.id).bind(2, r.owner).bind(3, r.requester).bind(4, r.phrase).bind(5, r.expires);
  return s.run();
}

namespace {
// Takes the next row, so it serves a single lookup as well as the loop in `expire_requests`. The
// values fill `PairRequestRow` in the order its fields are declared; swapping two of its strings
// there would compile and mix them up.
std::optional<PairRequestRow> read_request(Statement& s) {
  if (!s.step()) return std::nullopt;
  return PairRequestRow{s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4)};
}
}  // namespace

std::optional<PairRequestRow> Storage::request(const std::string& id) {
  auto s = db_.prepare(std::string("SELECT ") + kRequestColumns + " FROM pair_requests WHERE id = ?");
  s.bind(1, id);
  return read_request(s);
}

// The UNIQUE marks guard `owner` and `requester` separately and would let a device own one request
// while making another. Only the first match is returned, so the caller must check here before
// `add_request`.
std::optional<PairRequestRow> Storage::request_involving(const std::string& device) {
  auto s = db_.prepare(std::string("SELECT ") + kRequestColumns + " FROM pair_requests WHERE owner = ? OR requester = ?");
  s.bind(1, device).bind(2, device);
  return read_request(s);
}

Status Storage::delete_request(const std::string& id) {
  auto s = db_.prepare("DELETE FROM pair_requests WHERE id = ?");
  s.bind(1, id);
  return s.run();
}

std::vector<PairRequestRow> Storage::expire_requests(std::int64_t now) {
  auto s = db_.prepare(std::string("DELETE FROM pair_requests WHERE expires <= ? RETURNING ") + kRequestColumns);
  s.bind(1, now);
  std::vector<PairRequestRow> rows;
  while (auto row = read_request(s)) rows.push_back(*row);
  return rows;
}

// `replied` is not written: a new action starts at the column's default 0, whatever the row passed
// in says.
Status Storage::add_action(const ActionRow& a) {
  auto s = db_.prepare(
      "INSERT INTO actions(id, pair, sender, recipient, letter, record, at, expires, phase) VALUES(?,?,?,?,?,?,?,?,?)");
  s.bind(1, a.id).bind(2, a.pair).bind(3, a.sender).bind(4, a.recipient).bind(5, a.letter ? 1 : 0);
  s.bind(6, a.record.dump()).bind(7, a.at).bind(8, a.expires).bind(9, a.phase);
  return s.run();
}

std::optional<ActionRow> Storage::action(const std::string& id) {
  auto s = db_.prepare(std::string("SELECT ") + kActionColumns + " FROM actions WHERE id = ?");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return read_action(s);
}

// Leaves the record unread and unparsed, so it is cheaper than `action()` for a mere check of the
// id.
bool Storage::has_action(const std::string& id) {
  auto s = db_.prepare("SELECT 1 FROM actions WHERE id = ?");
  s.bind(1, id);
  return s.step();
}

// Stores the phase as given; the order of phases is not checked here.
Status Storage::set_phase(const std::string& id, const std::string& phase) {
  auto s = db_.prepare("UPDATE actions SET phase = ? WHERE id = ?");
  s.bind(1, phase).bind(2, id);
  return s.run();
}

// All three must match, so a reply marks only an action that was sent to this recipient within
// this pairing. The status does not tell whether a row matched.
Status Storage::mark_replied(const std::string& id, const std::string& pair, const std::string& recipient) {
  auto s = db_.prepare("UPDATE actions SET replied = 1 WHERE id = ? AND pair = ? AND recipient = ?");
  s.bind(1, id).bind(2, pair).bind(3, recipient);
  return s.run();
}

// Oldest first, with rowid settling equal times in order of insertion. A letter that expires at
// 1000 is listed at 999 but no longer at 1000, the moment `delete_expired_actions` may remove it,
// so an expired letter stays hidden even before the cleanup runs.
std::vector<ActionRow> Storage::letters_for(const std::string& recipient, const std::string& pair, std::int64_t now) {
  auto s = db_.prepare(std::string("SELECT ") + kActionColumns +
                       " FROM actions WHERE recipient = ? AND pair = ? AND letter = 1 AND expires > ? ORDER BY at, rowid");
  s.bind(1, recipient).bind(2, pair).bind(3, now);
  std::vector<ActionRow> rows;
  while (s.step()) rows.push_back(read_action(s));
  return rows;
}

// Counts over all pairings of the recipient, where `letters_for` keeps to one.
std::int64_t Storage::letter_count_for(const std::string& recipient, std::int64_t now) {
  auto s = db_.prepare("SELECT COUNT(*) FROM actions WHERE recipient = ? AND letter = 1 AND expires > ?");
  s.bind(1, recipient).bind(2, now);
  return s.step() ? s.integer(0) : 0;
}

// LENGTH of a text counts characters, so the cast to BLOB is what makes it bytes: {"text":"é"} is
// 12 characters but 13 bytes in UTF-8. SUM over no rows is NULL, which COALESCE turns into 0. What
// is measured is the whole stored JSON, not just the letter's text.
std::int64_t Storage::letter_bytes_for(const std::string& recipient, std::int64_t now) {
  auto s = db_.prepare(
      "SELECT COALESCE(SUM(LENGTH(CAST(record AS BLOB))), 0) FROM actions WHERE recipient = ? AND letter = 1 AND expires > ?");
  s.bind(1, recipient).bind(2, now);
  return s.step() ? s.integer(0) : 0;
}

Status Storage::delete_action(const std::string& id) {
  auto s = db_.prepare("DELETE FROM actions WHERE id = ?");
  s.bind(1, id);
  return s.run();
}

// Covers instant actions as well as letters, for every pairing.
Status Storage::delete_expired_actions(std::int64_t now) {
  auto s = db_.prepare("DELETE FROM actions WHERE expires <= ?");
  s.bind(1, now);
  return s.run();
}

}  // namespace nookling::relay
