// The stored schema's version: files of every age open to the current one with their rows,
// steps run once and in order, and a file of a newer relay is refused as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "relay/features.h"
#include "relay/storage/schema.h"
#include "relay/storage/sqlite_db.h"
#include "relay/storage/storage.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

// Opens relay databases in a temporary directory, alters them through separate connections, and
// opens them again to see what the schema versioning makes of them. The fixture's helpers each
// open a connection of their own and drop it on return, so they report what is in the file and not
// what a Storage object holds. The first tests use open_storage with the relay's real plan. The
// later ones give Storage::open a small plan of the core tables and steps defined here, so that
// exact version numbers can be stated.
class Schema : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::make_temp_dir(); }
  void TearDown() override {
    std::error_code ec;
    // With an error_code a failed removal is reported and ignored instead of thrown, so leftovers
    // cannot fail a test.
    std::filesystem::remove_all(dir_, ec);
  }

  // A second connection, as another process would see the file.
  Database raw() {
    auto db = Database::open(Storage::file_in(dir_));
    EXPECT_TRUE(db) << db.error();
    return std::move(db).value();
  }
  int version() {
    auto db = raw();
    auto found = schema_version(db);
    EXPECT_TRUE(found) << found.error();
    // The EXPECT above has already failed the test when -1 is returned.
    return found ? found.value() : -1;
  }
  void set_version(int version) {
    auto db = raw();
    ASSERT_TRUE(db.exec("PRAGMA user_version = " + std::to_string(version)));
  }
  std::int64_t count(const std::string& sql) {
    auto db = raw();
    auto s = db.prepare(sql);
    // No COUNT gives -1, so a query that failed is not mistaken for an empty table.
    return s.step() ? s.integer(0) : -1;
  }
  void add_device(Storage& storage, const std::string& id) {
    DeviceRow device{id, std::vector<unsigned char>(32, 7), "hash-" + id, "default", 1};
    ASSERT_TRUE(storage.add_device(device));
  }

  // A current file holding one device.
  void write_file_with_device(const std::string& id) {
    auto storage = open_storage(dir_);
    ASSERT_TRUE(storage) << storage.error();
    add_device(*storage.value(), id);
  }

  std::string dir_;
};

TEST_F(Schema, AFreshFileGetsTheCurrentVersion) {
  ASSERT_TRUE(open_storage(dir_));
  EXPECT_EQ(version(), relay_schema().version());
}

TEST_F(Schema, AFileFromBeforeVersionsOpensWithItsRowsAndIsStamped) {
  {
    auto storage = open_storage(dir_);
    ASSERT_TRUE(storage) << storage.error();
    add_device(*storage.value(), "a");
  }
  set_version(0);  // what the relay wrote before it kept versions: the same tables, no version
  auto reopened = open_storage(dir_);
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_TRUE(reopened.value()->device("a"));
  EXPECT_EQ(version(), relay_schema().version());
}

TEST_F(Schema, AFileOfANewerRelayIsRefusedAndLeftAsItIs) {
  {
    auto storage = open_storage(dir_);
    ASSERT_TRUE(storage) << storage.error();
    add_device(*storage.value(), "a");
  }
  // One above the current version is the nearest one to refuse, which also catches a comparison
  // that is off by one.
  const int newer = relay_schema().version() + 1;
  set_version(newer);
  auto refused = open_storage(dir_);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("newer relay"), std::string::npos) << refused.error();
  EXPECT_EQ(version(), newer);
  EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 1);
}

TEST_F(Schema, AFileWithAVersionNoRelayWritesIsRefusedAndLeftAsItIs) {
  write_file_with_device("a");
  // SQLite keeps user_version as a signed 32-bit number, so a file can hold negative ones. Both
  // values are tried on the same file, which works because a refusal changes nothing in it.
  for (int damaged : {-1, std::numeric_limits<int>::min()}) {
    set_version(damaged);
    auto refused = open_storage(dir_);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("schema version " + std::to_string(damaged) + ", which no relay writes"), std::string::npos)
        << refused.error();
    EXPECT_EQ(version(), damaged);
    EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 1);
  }
}

TEST_F(Schema, AFileFromBeforeVersionsGetsTheColumnsAddedSince) {
  write_file_with_device("a");
  // Columns that came after the first release, before versions were kept.
  const std::vector<std::pair<std::string, std::string>> added = {
      {"devices", "telemetry"}, {"devices", "profile_expires"}, {"room_messages", "citations"}, {"room_tasks", "agreement"}};
  {
    auto db = raw();
    // Taking the columns out of a current file gives the older layout without keeping an old
    // database beside the test.
    for (const auto& [table, column] : added) ASSERT_TRUE(db.exec("ALTER TABLE " + table + " DROP COLUMN " + column));
  }
  set_version(0);
  auto reopened = open_storage(dir_);
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(version(), relay_schema().version());
  for (const auto& [table, column] : added)
    EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'"), 1)
        << table << "." << column;
  auto& storage = *reopened.value();
  EXPECT_TRUE(storage.device("a"));
  EXPECT_FALSE(storage.telemetry_enabled("a"));  // the column's default for the rows already there
  ASSERT_TRUE(storage.set_telemetry("a", true));
  EXPECT_TRUE(storage.telemetry_enabled("a"));
}

// A plan of the core tables and steps that change them, the way later versions will.
Status add_note_column(Database& db) { return db.exec("ALTER TABLE devices ADD COLUMN note TEXT"); }
// Needs the note column, so it fails if it runs before add_note_column. Each run adds a row to
// step_runs: a second run would make the count 2 instead of failing unnoticed.
Status fill_notes(Database& db) {
  return db.exec("UPDATE devices SET note = 'kept'; CREATE TABLE IF NOT EXISTS step_runs(n INTEGER); "
                 "INSERT INTO step_runs VALUES(1)");
}
Status broken_step(Database& db) { return db.exec("UPDATE no_such_table SET x = 1"); }

// The tables count as version 1 and each step adds one, so no steps give version 1 and two steps
// give version 3.
SchemaPlan plan_with(std::vector<SchemaStep> steps) { return {{Storage::create_tables}, std::move(steps)}; }

TEST_F(Schema, StepsRunOnceInTheirOrderFromTheFilesVersion) {
  {
    auto storage = Storage::open(dir_, plan_with({}));
    ASSERT_TRUE(storage) << storage.error();
    add_device(*storage.value(), "a");
  }
  ASSERT_EQ(version(), 1);
  const auto plan = plan_with({{"a note per device", add_note_column}, {"the notes filled", fill_notes}});
  for (int opening = 0; opening < 2; ++opening) {  // the second finds nothing left to do
    auto storage = Storage::open(dir_, plan);
    ASSERT_TRUE(storage) << storage.error();
    EXPECT_EQ(version(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM devices WHERE note = 'kept'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM step_runs"), 1);
  }
}

TEST_F(Schema, AFailingStepStopsAtTheVersionBeforeItAndKeepsTheEarlierSteps) {
  ASSERT_TRUE(Storage::open(dir_, plan_with({})));
  const auto plan = plan_with({{"a note per device", add_note_column}, {"a broken change", broken_step}});
  auto failed = Storage::open(dir_, plan);
  ASSERT_FALSE(failed);
  // The error names the version the failing step would have reached: tables 1, the note column 2,
  // the broken change 3.
  EXPECT_NE(failed.error().find("schema version 3 (a broken change)"), std::string::npos) << failed.error();
  EXPECT_EQ(version(), 2);
  // The column is still there, so the first step was kept on its own and not undone along with the
  // second.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('devices') WHERE name = 'note'"), 1);
}

TEST_F(Schema, AFreshFileTakesEveryStepAfterItsTables) {
  // Storage::create_tables makes no note column, so finding one afterwards shows that the step ran
  // on the new file too.
  ASSERT_TRUE(Storage::open(dir_, plan_with({{"a note per device", add_note_column}})));
  EXPECT_EQ(version(), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('devices') WHERE name = 'note'"), 1);
}

}  // namespace
}  // namespace nookling::relay
