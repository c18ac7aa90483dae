#include "relay/storage/schema.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nookling::relay {

Expected<int> schema_version(Database& db) {
  auto s = db.prepare("PRAGMA user_version");
  if (!s.step()) return fail("cannot read the database's schema version");
  return static_cast<int>(s.integer(0));
}

namespace {

Status stamp(Database& db, int version) { return db.exec("PRAGMA user_version = " + std::to_string(version)); }

// A version this relay never wrote: a newer relay's, or a damaged or hand-set one below 0.
bool unknown(int found, int known) { return found < 0 || found > known; }

Status refuse_unknown(int found, int known) {
  if (found < 0)
    return fail("the database has schema version " + std::to_string(found) + ", which no relay writes (this relay knows 0 to " +
                std::to_string(known) + "); it is left untouched");
  return fail("the database was written by a newer relay (schema version " + std::to_string(found) +
              ", this relay knows up to " + std::to_string(known) + "); it is left untouched");
}

// The columns of a table as PRAGMA table_info gives them (name, type, notnull, default, pk).
struct Column {
  std::string name, type, fallback;
  bool not_null = false;
  bool key = false;
};

std::vector<Column> columns_of(Database& db, const std::string& table) {
  auto s = db.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
  s.bind(1, table);
  std::vector<Column> columns;
  while (s.step()) columns.push_back({s.text(0), s.text(1), s.text(3), s.integer(2) != 0, s.integer(4) != 0});
  return columns;
}

std::vector<std::string> tables_of(Database& db) {
  auto s = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  std::vector<std::string> names;
  while (s.step()) names.push_back(s.text(0));
  return names;
}

// A file from before versions were kept has every table its relay knew, but not the columns
// added to them since: they are added as the current tables declare them (made afresh in
// memory to read them), so that the file then reads as version 1.
Status add_missing_columns(Database& db, const SchemaPlan& plan) {
  auto current = Database::open(":memory:");
  if (!current) return fail(current.error());
  for (auto tables : plan.tables)
    if (auto made = tables(current.value()); !made) return made;
  const auto present = tables_of(db);
  for (const auto& table : tables_of(current.value())) {
    if (std::find(present.begin(), present.end(), table) == present.end()) continue;  // made whole below
    const auto had = columns_of(db, table);
    for (const auto& column : columns_of(current.value(), table)) {
      auto same = [&](const Column& c) { return c.name == column.name; };
      if (std::find_if(had.begin(), had.end(), same) != had.end()) continue;
      if (column.key) return fail("the table " + table + " lacks its key column " + column.name);
      std::string fallback = column.fallback;
      // Rows already there need a value; a column declared without one reads as its type's zero.
      if (fallback.empty() && column.not_null) fallback = column.type == "INTEGER" ? "0" : "''";
      std::string sql = "ALTER TABLE \"" + table + "\" ADD COLUMN \"" + column.name + "\" " + column.type;
      if (column.not_null) sql += " NOT NULL";
      if (!fallback.empty()) sql += " DEFAULT " + fallback;
      if (auto added = db.exec(sql); !added) return added;
    }
  }
  return {};
}

}  // namespace

Status apply_schema(Database& db, const SchemaPlan& plan) {
  auto found = schema_version(db);
  if (!found) return fail(found.error());
  if (unknown(found.value(), plan.version())) return refuse_unknown(found.value(), plan.version());
  if (found.value() == 0) {
    // Before the tables' own statements, since an index or trigger may name an added column.
    auto brought = in_transaction(db, [&]() -> Status {
      auto now = schema_version(db);
      if (!now) return fail(now.error());
      if (now.value() != 0) return {};  // another process brought it meanwhile
      return add_missing_columns(db, plan);
    });
    if (!brought) return fail("cannot bring the database to schema version 1: " + brought.error());
  }
  for (auto tables : plan.tables)
    if (auto made = tables(db); !made) return made;
  for (int target = 2; target <= plan.version(); ++target) {
    const SchemaStep& step = plan.steps[static_cast<std::size_t>(target - 2)];
    auto applied = in_transaction(db, [&]() -> Status {
      // Read again inside the transaction: another process (a provisioning run) may have
      // taken the file further meanwhile.
      auto now = schema_version(db);
      if (!now) return fail(now.error());
      if (unknown(now.value(), plan.version())) return refuse_unknown(now.value(), plan.version());
      if (now.value() >= target) return {};
      if (auto done = step.apply(db); !done) return done;
      return stamp(db, target);
    });
    if (!applied)
      return fail("cannot bring the database to schema version " + std::to_string(target) + " (" + step.what +
                  "): " + applied.error());
  }
  auto now = schema_version(db);
  if (!now) return fail(now.error());
  if (now.value() == 0) return stamp(db, plan.version());  // its columns were brought above
  return {};
}

}  // namespace nookling::relay
