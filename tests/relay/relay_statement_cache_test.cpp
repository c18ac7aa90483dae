// The connection keeps its statements prepared: reused ones start clean, nested uses of one
// text do not disturb each other, and changes of the schema by any module keep them working.
#include <gtest/gtest.h>

#include <filesystem>

#include "relay/features.h"
#include "relay/days/day_store.h"
#include "relay/room/room_store.h"
#include "relay/storage/sqlite_db.h"
#include "relay/storage/storage.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

class StatementCache : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::make_temp_dir();
    auto db = Database::open(dir_ + "/cache.sqlite3");
    ASSERT_TRUE(db) << db.error();
    db_ = std::make_unique<Database>(std::move(db).value());
    ASSERT_TRUE(db_->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'c')"));
  }
  void TearDown() override {
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // No statement of the connection is part-way through a query (which would keep a read open).
  bool none_busy() {
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_->handle(), nullptr); s; s = sqlite3_next_stmt(db_->handle(), s))
      if (sqlite3_stmt_busy(s)) return false;
    return true;
  }
  std::string name_of(std::int64_t id) {
    auto s = db_->prepare("SELECT name FROM t WHERE id = ?");
    s.bind(1, id);
    return s.step() ? s.text(0) : "(none)";
  }

  std::string dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(StatementCache, ATextIsPreparedOnceAndEachUseStartsClean) {
  EXPECT_EQ(name_of(2), "b");
  std::size_t cached = db_->cached_statements();
  EXPECT_EQ(name_of(3), "c");
  EXPECT_EQ(db_->cached_statements(), cached);
  {
    // Left half-read: its end resets it, so no read stays open.
    auto s = db_->prepare("SELECT name FROM t WHERE id = ?");
    s.bind(1, std::int64_t{1});
    EXPECT_TRUE(s.step());
    EXPECT_FALSE(none_busy());
  }
  EXPECT_TRUE(none_busy());
  auto unbound = db_->prepare("SELECT name FROM t WHERE id = ?");
  EXPECT_FALSE(unbound.step());  // the earlier binding was cleared: id = NULL matches nothing
}

TEST_F(StatementCache, ANestedUseOfTheSameTextGetsItsOwnStatement) {
  auto outer = db_->prepare("SELECT id, name FROM t WHERE id >= ? ORDER BY id");
  outer.bind(1, std::int64_t{1});
  std::string seen;
  while (outer.step()) {
    seen += outer.text(1);
    auto inner = db_->prepare("SELECT id, name FROM t WHERE id >= ? ORDER BY id");
    inner.bind(1, outer.integer(0) + 1);
    seen += inner.step() ? inner.text(1) : "-";
  }
  EXPECT_FALSE(outer.failed());
  EXPECT_EQ(seen, "abbcc-");
}

TEST_F(StatementCache, StatementsKeepWorkingAcrossChangesOfTheSchema) {
  EXPECT_EQ(name_of(1), "a");
  auto all = [&] {
    auto s = db_->prepare("SELECT * FROM t ORDER BY id");
    std::string out;
    while (s.step()) out += s.text(1) + (s.is_null(2) ? std::string() : "/" + s.text(2)) + ";";
    return out;
  };
  EXPECT_EQ(all(), "a;b;c;");
  // Another module adds its tables, a trigger and a column, then rebuilds this table.
  ASSERT_TRUE(db_->exec("CREATE TABLE other(x TEXT); CREATE TRIGGER t_gone AFTER DELETE ON t BEGIN "
                        "INSERT INTO other VALUES(OLD.name); END; ALTER TABLE t ADD COLUMN note TEXT DEFAULT 'n'"));
  EXPECT_EQ(all(), "a/n;b/n;c/n;");
  EXPECT_EQ(name_of(2), "b");
  ASSERT_TRUE(db_->exec("DROP TABLE t; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, note TEXT); "
                        "INSERT INTO t VALUES(1,'z',NULL)"));
  EXPECT_EQ(name_of(1), "z");
  EXPECT_EQ(name_of(2), "(none)");
  EXPECT_EQ(all(), "z;");
  // A table that is gone makes its statement fail as a value, not a crash.
  ASSERT_TRUE(db_->exec("DROP TABLE t"));
  auto s = db_->prepare("SELECT name FROM t WHERE id = ?");
  EXPECT_FALSE(s.step());
  EXPECT_FALSE(s.run());
}

TEST(StorageStatementCache, TheRelaysModulesShareOneConnectionAndItsStatements) {
  std::string dir = testing::make_temp_dir();
  {
    auto storage = open_storage(dir);
    ASSERT_TRUE(storage) << storage.error();
    Storage& s = *storage.value();
    ASSERT_TRUE(s.add_report("NK-1", "d", "other", "", 1));
    EXPECT_FALSE(s.has_action("nope"));
    std::size_t before = s.database().cached_statements();
    // The room and the days migrate again (as a module added later would) with statements cached.
    ASSERT_TRUE(migrate_room(s.database()));
    ASSERT_TRUE(migrate_days(s.database()));
    ASSERT_TRUE(s.database().exec("CREATE TABLE IF NOT EXISTS later_module(pair TEXT)"));
    EXPECT_FALSE(s.has_action("nope"));
    ASSERT_TRUE(s.add_report("NK-2", "d", "other", "", 2));
    EXPECT_EQ(s.database().cached_statements(), before);
    RoomStore room(s.database());
    EXPECT_TRUE(room.members("no-pair").empty());
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace nookling::relay
