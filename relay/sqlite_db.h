#pragma once
// A thin owner of one SQLite connection and its prepared statements. Every failure becomes a
// value; nothing here throws.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/base/expected.h"

namespace nookling::relay {

class Statement {
 public:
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
  std::int64_t integer(int column) const;
  std::vector<unsigned char> blob(int column) const;
  bool is_null(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

class Database {
 public:
  static Expected<Database> open(const std::string& path);
  Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Database& operator=(Database&&) = delete;
  ~Database();

  Status exec(std::string_view sql);
  Statement prepare(std::string_view sql) { return Statement(db_, sql); }
  int changes() const { return sqlite3_changes(db_); }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// Runs a block inside BEGIN IMMEDIATE ... COMMIT, rolling back when it reports failure.
template <class Fn>
Status in_transaction(Database& db, Fn&& fn) {
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return begun;
  Status result = fn();
  if (!result) {
    (void)db.exec("ROLLBACK");
    return result;
  }
  if (auto committed = db.exec("COMMIT"); !committed) {
    (void)db.exec("ROLLBACK");
    return committed;
  }
  return result;
}

}  // namespace nookling::relay
