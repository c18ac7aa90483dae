#pragma once
// Checkpoints on a thread of its own: copies the write-ahead log into the database file once a
// second, so that the event loop never waits for the disk (its commits only append to the log)
// and what it committed reaches the disk within about a second.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "relay/sqlite_db.h"
#include "src/base/expected.h"

namespace nookling::relay {

class Checkpointer {
 public:
  // Opens its own connection to the database file at `path`.
  static Expected<std::unique_ptr<Checkpointer>> start(const std::string& path, std::chrono::milliseconds interval);
  ~Checkpointer();  // a last checkpoint, then the thread ends

  // Checkpoints done since the start, for the tests.
  std::uint64_t done() const;

 private:
  Checkpointer(Database db, std::chrono::milliseconds interval) : db_(std::move(db)), interval_(interval) {}
  void run();
  void checkpoint();

  Database db_;
  std::chrono::milliseconds interval_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint64_t done_ = 0;
  std::thread thread_;
};

}  // namespace nookling::relay
