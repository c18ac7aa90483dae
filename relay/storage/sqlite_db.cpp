#include "relay/storage/sqlite_db.h"

#include "relay/storage/stored_json.h"

namespace nookling::relay {

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    stmt_ = nullptr;
    failed_ = true;
  }
}

Statement::Statement(sqlite3* db, sqlite3_stmt* cached, bool* in_use) : db_(db), stmt_(cached), in_use_(in_use) {
  *in_use_ = true;
}

Statement::~Statement() {
  if (!in_use_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Reset ends the statement's read of the file (a half-read query would keep it open) and
  // readies it for the next caller.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  *in_use_ = false;
}

Statement& Statement::bind(int index, std::string_view text) {
  if (stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) != SQLITE_OK)
    failed_ = true;
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

Statement& Statement::bind_blob(int index, const std::vector<unsigned char>& bytes) {
  if (stmt_ && sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT) != SQLITE_OK)
    failed_ = true;
  return *this;
}

bool Statement::step() {
  if (!stmt_ || failed_) return false;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) failed_ = true;
  return false;
}

Status Statement::run() {
  while (step()) {
  }
  if (failed_) return fail(std::string("storage: ") + sqlite3_errmsg(db_));
  return {};
}

std::string Statement::text(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::int64_t Statement::integer(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return sqlite3_column_int64(stmt_, column);
  // A number's column holding a word (a hand edit: a column's affinity keeps a number that was
  // written as one): it reads as 0, reported like any damaged stored record.
  const char* name = sqlite3_column_name(stmt_, column);
  note_damaged_record(std::string("a stored number (") + (name ? name : "?") + ")", text(column));
  return 0;
}

std::vector<unsigned char> Statement::blob(int column) const {
  auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
  int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::vector<unsigned char>(p, p + n) : std::vector<unsigned char>();
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Expected<Database> Database::open(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return fail("cannot open " + path + ": " + why);
  }
  // The server and the provisioning command may use the file at the same time.
  sqlite3_busy_timeout(db, 5000);
  return Database(db);
}

namespace {
// Query texts come from the code, each built from constants; the bound only guards against one
// that ever took a value into its text.
constexpr std::size_t kMaxCachedStatements = 256;
}  // namespace

Database::Database(Database&& other) noexcept : db_(other.db_), cache_(std::move(other.cache_)) {
  other.db_ = nullptr;
  other.cache_.clear();
}

Database::~Database() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close(db_);
}

Statement Database::prepare(std::string_view sql) {
  if (auto it = cache_.find(sql); it != cache_.end()) {
    if (!it->second.in_use) return Statement(db_, it->second.stmt, &it->second.in_use);
    return Statement(db_, sql);
  }
  if (cache_.size() >= kMaxCachedStatements) return Statement(db_, sql);
  sqlite3_stmt* stmt = nullptr;
  // Kept across calls: SQLite prepares it again by itself after a change of the schema.
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
          SQLITE_OK ||
      !stmt) {
    sqlite3_finalize(stmt);
    return Statement(db_, sql);  // fails the same way, and says why through failed()
  }
  auto& cached = cache_.emplace(std::string(sql), Cached{stmt, false}).first->second;
  return Statement(db_, cached.stmt, &cached.in_use);
}

Status Database::exec(std::string_view sql) {
  char* message = nullptr;
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string why = message ? message : "unknown error";
    sqlite3_free(message);
    return fail("storage: " + why);
  }
  return {};
}

TransactionGuard::TransactionGuard(Database& db, const char* savepoint)
    : db_(db), savepoint_(db.in_transaction() ? savepoint : "") {
  // Prepared once and kept: a savepoint is taken for every request.
  begun_ = db_.prepare(savepoint_.empty() ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT " + savepoint_).run();
  open_ = begun_.ok();
}

TransactionGuard::~TransactionGuard() { roll_back(); }

Status TransactionGuard::commit() {
  if (!open_) return fail("storage: the transaction is no longer open");
  Status committed = db_.prepare(savepoint_.empty() ? std::string("COMMIT") : "RELEASE " + savepoint_).run();
  if (!committed) {
    roll_back();
    return committed;
  }
  open_ = false;
  return committed;
}

void TransactionGuard::roll_back() {
  if (!open_) return;
  open_ = false;
  // Some failures (a full disk, an I/O error) have already rolled the whole transaction back.
  if (!db_.in_transaction()) return;
  if (savepoint_.empty()) {
    (void)db_.prepare("ROLLBACK").run();
    return;
  }
  (void)db_.prepare("ROLLBACK TO " + savepoint_).run();
  (void)db_.prepare("RELEASE " + savepoint_).run();
}

}  // namespace nookling::relay
