// The checkpointer copies what was committed into the database file itself, on its own thread,
// while the writer's connection never checkpoints, and keeps the write-ahead log's file small.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "relay/features.h"
#include "relay/storage/checkpoint_gap.h"
#include "relay/storage/checkpointer.h"
#include "relay/storage/storage.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

namespace fs = std::filesystem;

// The rows of a table that a copy of the database file alone holds, without its write-ahead log.
std::int64_t rows_in_file_alone(const std::string& dir, const std::string& table) {
  std::string copy = dir + "/alone.sqlite3";
  fs::copy_file(Storage::file_in(dir), copy, fs::copy_options::overwrite_existing);
  auto db = Database::open(copy);
  if (!db) return -1;
  auto s = db.value().prepare("SELECT COUNT(*) FROM " + table);
  return s.step() ? s.integer(0) : -1;
}

TEST(Checkpointer, CopiesCommittedWorkIntoTheDatabaseFile) {
  std::string dir = testing::make_temp_dir();
  {
    auto storage = open_storage(dir);
    ASSERT_TRUE(storage) << storage.error();
    Storage& s = *storage.value();
    // The tables themselves go into the file first; from here on only the checkpointer copies.
    ASSERT_TRUE(s.database().exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint = 0"));
    ASSERT_TRUE(s.add_report("NK-1", "d", "other", "", 1));
    ASSERT_TRUE(s.add_report("NK-2", "d", "other", "", 2));
    EXPECT_EQ(rows_in_file_alone(dir, "problem_reports"), 0);  // committed, but only in the log so far

    auto checkpointer = Checkpointer::start(Storage::file_in(dir), std::chrono::milliseconds(10));
    ASSERT_TRUE(checkpointer) << checkpointer.error();
    for (int i = 0; i < 500 && checkpointer.value()->done() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(checkpointer.value()->done(), 2u);
    EXPECT_EQ(rows_in_file_alone(dir, "problem_reports"), 2);
    // The writer goes on while it runs.
    ASSERT_TRUE(s.add_report("NK-3", "d", "other", "", 3));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

std::uintmax_t log_file_bytes(const std::string& dir) {
  std::error_code ec;
  auto bytes = fs::file_size(Storage::file_in(dir) + "-wal", ec);
  return ec ? 0 : bytes;
}

// A writer as the relay's event loop is one: commits with pauses between them, never checkpointing.
class LogFile : public ::testing::Test {
 protected:
  static constexpr std::int64_t kLimit = 1024 * 1024;
  static constexpr int kChunk = 64 * 1024;

  void SetUp() override {
    dir_ = testing::make_temp_dir();
    auto storage = open_storage(dir_);
    ASSERT_TRUE(storage) << storage.error();
    storage_ = std::move(storage).value();
    ASSERT_TRUE(storage_->database().exec("PRAGMA wal_autocheckpoint = 0; PRAGMA journal_size_limit = " +
                                          std::to_string(kLimit) + "; CREATE TABLE filler(b BLOB)"));
  }
  void TearDown() override {
    storage_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Writes `chunks` commits of 64 KiB each; returns the largest log file seen after any of them.
  std::uintmax_t write(int chunks) {
    std::uintmax_t peak = 0;
    for (int i = 0; i < chunks; ++i) {
      EXPECT_TRUE(storage_->database().exec("INSERT INTO filler VALUES (randomblob(" + std::to_string(kChunk) + "))"));
      peak = std::max(peak, log_file_bytes(dir_));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return peak;
  }

  std::string dir_;
  std::unique_ptr<Storage> storage_;
};

TEST_F(LogFile, IsEmptiedOnceTheWritesPause) {
  // A bound far above what is written: only the pause empties the log.
  auto checkpointer = Checkpointer::start(Storage::file_in(dir_), std::chrono::milliseconds(10), 1LL << 40);
  ASSERT_TRUE(checkpointer) << checkpointer.error();
  EXPECT_GT(write(128), 4u * 1024 * 1024);
  for (int i = 0; i < 500 && checkpointer.value()->emptied() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(checkpointer.value()->emptied(), 1u);
  EXPECT_EQ(log_file_bytes(dir_), 0u);
  EXPECT_EQ(rows_in_file_alone(dir_, "filler"), 128);  // nothing was lost on the way
  // Writing goes on as before.
  write(1);
  EXPECT_GT(log_file_bytes(dir_), 0u);
}

TEST_F(LogFile, StaysNearItsBoundWhileWritesGoOn) {
  auto checkpointer = Checkpointer::start(Storage::file_in(dir_), std::chrono::milliseconds(10), kLimit);
  ASSERT_TRUE(checkpointer) << checkpointer.error();
  // 48 MiB through the log; without a bound its file ends up that large. How near the bound it
  // stays depends on how soon the checkpointer's thread gets its turn on a busy machine: the
  // check is that it stays well below what was written.
  std::uintmax_t peak = write(768);
  EXPECT_LT(peak, 32u * 1024 * 1024);
  EXPECT_GE(checkpointer.value()->emptied(), 1u);
  for (int i = 0; i < 500 && log_file_bytes(dir_) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(log_file_bytes(dir_), 0u);
  EXPECT_EQ(rows_in_file_alone(dir_, "filler"), 768);
}

TEST_F(LogFile, IsEmptiedWhileTheWriterHardlyEverLetsGoOfItsLock) {
  // The event loop under load: one batch after another, each holding the writer's lock while it
  // works, and giving way only when the checkpointer asks.
  CheckpointGap gap;
  auto checkpointer = Checkpointer::start(Storage::file_in(dir_), std::chrono::milliseconds(10), kLimit, &gap);
  ASSERT_TRUE(checkpointer) << checkpointer.error();
  constexpr int kBatches = 192, kChunksPerBatch = 4;  // 48 MiB through the log
  std::uintmax_t peak = 0;
  Database& db = storage_->database();
  for (int i = 0; i < kBatches; ++i) {
    gap.give_way(std::chrono::milliseconds(1000));
    ASSERT_TRUE(db.exec("BEGIN IMMEDIATE"));
    for (int c = 0; c < kChunksPerBatch; ++c)
      ASSERT_TRUE(db.exec("INSERT INTO filler VALUES (randomblob(" + std::to_string(kChunk) + "))"));
    ASSERT_TRUE(db.exec("COMMIT"));
    peak = std::max(peak, log_file_bytes(dir_));
  }
  EXPECT_GE(gap.given(), 1u);
  EXPECT_GE(checkpointer.value()->emptied(), 1u);
  // The bound is checked after a passive pass, each interval: the log may grow by what a batch
  // writes meanwhile and until the writer next gives way.
  EXPECT_LT(peak, 16u * 1024 * 1024);
  auto rows = db.prepare("SELECT COUNT(*) FROM filler");
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.integer(0), kBatches * kChunksPerBatch);  // nothing was lost on the way
}

}  // namespace
}  // namespace nookling::relay
