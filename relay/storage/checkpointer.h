#pragma once
// Checkpoints on a thread of its own: copies the write-ahead log into the database file once a
// second, so that the event loop never waits for the disk (its commits only append to the log)
// and what it committed reaches the disk within about a second. It also keeps the log's file
// small: emptied at the first quiet moment, and cut back whenever it outgrows its bound, even
// while the writer hardly ever lets go of its lock (relay/storage/checkpoint_gap.h).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "relay/storage/checkpoint_gap.h"
#include "relay/storage/sqlite_db.h"
#include "base/expected.h"

namespace nookling::relay {

// The write-ahead log's bound in bytes. The writer's connection is given it as its
// journal_size_limit (a log that starts over is cut back to it), and beyond it the
// checkpointer empties the log even while writes go on.
inline constexpr std::int64_t kLogFileLimit = 16 * 1024 * 1024;

class Checkpointer {
 public:
  // Opens its own connection to the database file at `path`. With a `gap`, which must outlive
  // it, a log past its bound is emptied in a gap the writer leaves when its lock is never free.
  static Expected<std::unique_ptr<Checkpointer>> start(const std::string& path, std::chrono::milliseconds interval,
                                                       std::int64_t log_limit = kLogFileLimit,
                                                       CheckpointGap* gap = nullptr);
  ~Checkpointer();  // a last checkpoint, then the thread ends

  // Checkpoints done since the start, and the times the log was emptied, for the tests.
  std::uint64_t done() const;
  std::uint64_t emptied() const;

 private:
  Checkpointer(Database db, std::string log_path, std::chrono::milliseconds interval, std::int64_t log_limit,
               CheckpointGap* gap)
      : db_(std::move(db)), log_path_(std::move(log_path)), interval_(interval), log_limit_(log_limit), gap_(gap) {}
  void run();
  void checkpoint();
  // `insist`: past the bound, the writer is asked for a gap when its lock is taken.
  void empty_log(bool insist);
  int truncate();

  Database db_;
  std::string log_path_;
  std::chrono::milliseconds interval_;
  std::int64_t log_limit_;
  CheckpointGap* gap_;
  int last_frames_ = 0;  // the log's length at the previous checkpoint
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint64_t done_ = 0;
  std::uint64_t emptied_ = 0;
  std::thread thread_;
};

}  // namespace nookling::relay
