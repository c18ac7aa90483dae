// The checkpointer copies what was committed into the database file itself, on its own thread,
// while the writer's connection never checkpoints.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "relay/checkpointer.h"
#include "relay/storage.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

namespace fs = std::filesystem;

// The reports a copy of the database file alone holds, without its write-ahead log.
std::int64_t reports_in_file_alone(const std::string& dir) {
  std::string copy = dir + "/alone.sqlite3";
  fs::copy_file(Storage::file_in(dir), copy, fs::copy_options::overwrite_existing);
  auto db = Database::open(copy);
  if (!db) return -1;
  auto s = db.value().prepare("SELECT COUNT(*) FROM problem_reports");
  return s.step() ? s.integer(0) : -1;
}

TEST(Checkpointer, CopiesCommittedWorkIntoTheDatabaseFile) {
  std::string dir = testing::make_temp_dir();
  {
    auto storage = Storage::open(dir);
    ASSERT_TRUE(storage) << storage.error();
    Storage& s = *storage.value();
    // The tables themselves go into the file first; from here on only the checkpointer copies.
    ASSERT_TRUE(s.database().exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint = 0"));
    ASSERT_TRUE(s.add_report("NK-1", "d", "other", "", 1));
    ASSERT_TRUE(s.add_report("NK-2", "d", "other", "", 2));
    EXPECT_EQ(reports_in_file_alone(dir), 0);  // committed, but only in the log so far

    auto checkpointer = Checkpointer::start(Storage::file_in(dir), std::chrono::milliseconds(10));
    ASSERT_TRUE(checkpointer) << checkpointer.error();
    for (int i = 0; i < 500 && checkpointer.value()->done() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(checkpointer.value()->done(), 2u);
    EXPECT_EQ(reports_in_file_alone(dir), 2);
    // The writer goes on while it runs.
    ASSERT_TRUE(s.add_report("NK-3", "d", "other", "", 3));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace nookling::relay
