#include "relay/checkpointer.h"

#include "relay/relay_log.h"

namespace nookling::relay {

Expected<std::unique_ptr<Checkpointer>> Checkpointer::start(const std::string& path,
                                                            std::chrono::milliseconds interval) {
  auto db = Database::open(path);
  if (!db) return fail(db.error());
  // A connection learns that the file keeps a write-ahead log only when it first reads it;
  // until then a checkpoint finds no log and does nothing.
  if (auto wal = db.value().exec("PRAGMA journal_mode = WAL"); !wal) return fail(wal.error());
  std::unique_ptr<Checkpointer> checkpointer(new Checkpointer(std::move(db).value(), interval));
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
  int rc = sqlite3_wal_checkpoint_v2(db_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) log_line(std::string("checkpoint failure: ") + sqlite3_errstr(rc));
}

}  // namespace nookling::relay
