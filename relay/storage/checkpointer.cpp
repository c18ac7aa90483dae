#include "relay/storage/checkpointer.h"

#include <filesystem>

#include "relay/core/relay_log.h"

namespace nookling::relay {

Expected<std::unique_ptr<Checkpointer>> Checkpointer::start(const std::string& path,
                                                            std::chrono::milliseconds interval,
                                                            std::int64_t log_limit, CheckpointGap* gap) {
  auto db = Database::open(path);
  if (!db) return fail(db.error());
  // A connection learns that the file keeps a write-ahead log only when it first reads it;
  // until then a checkpoint finds no log and does nothing.
  if (auto wal = db.value().exec("PRAGMA journal_mode = WAL"); !wal) return fail(wal.error());
  // Emptying the log needs the writer's lock: take it only when it is free, never wait for it.
  sqlite3_busy_timeout(db.value().handle(), 0);
  std::unique_ptr<Checkpointer> checkpointer(
      new Checkpointer(std::move(db).value(), path + "-wal", interval, log_limit, gap));
  checkpointer->thread_ = std::thread([c = checkpointer.get()] { c->run(); });
  return checkpointer;
}

Checkpointer::~Checkpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t Checkpointer::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

std::uint64_t Checkpointer::emptied() const {
  std::lock_guard lock(mutex_);
  return emptied_;
}

void Checkpointer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, interval_, [this] { return stopping_; });
    lock.unlock();
    checkpoint();
    lock.lock();
    ++done_;
  }
}

void Checkpointer::checkpoint() {
  // PASSIVE never waits for the writer or the readers; what it cannot copy now, the next one
  // does. It flushes the log to the disk before copying and the database file after.
  int frames = 0, copied = 0;
  int rc = sqlite3_wal_checkpoint_v2(db_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
    log_line(std::string("checkpoint failure: ") + sqlite3_errstr(rc));
    return;
  }
  // The log's file never shrinks by itself: a log that starts over reuses it, and under steady
  // writes it may never start over at all. Quiet (nothing written since the last checkpoint
  // and all of it copied) is when emptying it costs nobody a wait.
  const bool quiet = rc == SQLITE_OK && frames > 0 && frames == copied && frames == last_frames_;
  last_frames_ = frames;
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(log_path_, ec);
  const bool over = !ec && static_cast<std::int64_t>(bytes) > log_limit_;
  if (quiet || over) empty_log(over);
}

int Checkpointer::truncate() {
  // TRUNCATE takes the writer's lock if it is free at this moment (this connection does not
  // wait), copies the few frames written since the passive pass and cuts the file to nothing;
  // the event loop's next commit waits only that long. A writer or reader in the way makes it
  // give up (BUSY).
  return sqlite3_wal_checkpoint_v2(db_.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void Checkpointer::empty_log(bool insist) {
  int rc = truncate();
  // A writer that holds its lock from one batch to the next would keep the log growing: past
  // its bound, the writer is asked to leave a gap before its next batch.
  if (rc == SQLITE_BUSY && insist && gap_) {
    const bool given = gap_->ask(interval_);
    rc = truncate();
    if (given) gap_->done();
  }
  if (rc == SQLITE_OK) {
    last_frames_ = 0;
    std::lock_guard lock(mutex_);
    ++emptied_;
  } else if (rc != SQLITE_BUSY) {
    log_line(std::string("checkpoint failure: ") + sqlite3_errstr(rc));
  }
}

}  // namespace nookling::relay
