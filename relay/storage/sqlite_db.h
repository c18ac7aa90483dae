#pragma once
// A thin owner of one SQLite connection and its prepared statements. Every failure becomes a
// value; nothing here throws.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/expected.h"

namespace nookling::relay {

class Statement {
 public:
  // Prepares `sql` for this statement alone; it is finalized with the statement.
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool prepared() const { return stmt_ != nullptr; }
  // Binds by 1-based position; chains for brevity.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bind_blob(int index, const std::vector<unsigned char>& bytes);
  // One step: true while a row is ready, false when done; an error is remembered in failed().
  bool step();
  bool failed() const { return failed_; }
  // Runs to completion; the status tells whether every step succeeded.
  Status run();

  std::string text(int column) const;
  // A text or blob where a number was written reads as 0 and is logged as damage.
  std::int64_t integer(int column) const;
  std::vector<unsigned char> blob(int column) const;
  bool is_null(int column) const;

 private:
  friend class Database;
  // Borrows a statement of the connection's cache: reset and handed back, not finalized, at the end.
  Statement(sqlite3* db, sqlite3_stmt* cached, bool* in_use);

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool* in_use_ = nullptr;  // set for a borrowed statement
  bool failed_ = false;
};

class Database {
 public:
  static Expected<Database> open(const std::string& path);
  Database(Database&& other) noexcept;
  Database& operator=(Database&&) = delete;
  ~Database();

  Status exec(std::string_view sql);
  // A statement for `sql`. The connection keeps each text it was given prepared, so asking
  // again skips the parsing; a text whose statement is still in use (a nested query of the
  // same text) gets a fresh one of its own.
  Statement prepare(std::string_view sql);
  int changes() const { return sqlite3_changes(db_); }
  // True while a transaction is open on this connection.
  bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
  // Statements kept prepared, for the tests.
  std::size_t cached_statements() const { return cache_.size(); }
  // The raw connection, for SQLite features this class does not wrap (tests, hooks).
  sqlite3* handle() const { return db_; }

 private:
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  // Node-based, so a borrowed statement's flag stays where it is while others are added.
  std::unordered_map<std::string, Cached, TextHash, std::equal_to<>> cache_;
};

// A transaction, or inside one already open (a batch of requests committed together) a
// savepoint of it, that is undone unless it is committed: whatever leaves its scope early, an
// error returned or an exception thrown, takes its writes with it.
class TransactionGuard {
 public:
  // `savepoint` names the savepoint when a transaction is already open.
  TransactionGuard(Database& db, const char* savepoint);
  ~TransactionGuard();
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  // Whether BEGIN or SAVEPOINT succeeded; nothing else works without.
  const Status& begun() const { return begun_; }
  // Begun, and neither committed nor rolled back yet.
  bool open() const { return open_; }
  Status commit();
  void roll_back();

 private:
  Database& db_;
  std::string savepoint_;  // empty: the guard owns the whole transaction
  Status begun_;
  bool open_ = false;
};

// Runs a block inside BEGIN IMMEDIATE ... COMMIT, rolling back when it reports failure or throws.
// Inside a transaction already open, the block becomes a savepoint of it, undone alone.
template <class Fn>
Status in_transaction(Database& db, Fn&& fn) {
  TransactionGuard guard(db, "block");
  if (!guard.begun()) return guard.begun();
  Status result = fn();
  if (!result) return result;  // the guard undoes it
  return guard.commit();
}

}  // namespace nookling::relay
