#include "relay/storage/group_commit.h"

#include <utility>

#include "relay/core/error_codes.h"
#include "relay/core/relay_log.h"
#include "relay/core/requests.h"

namespace nookling::relay {

namespace {
// The longest a batch waits for the checkpointer to empty the log: a copy of about a second's
// writes and a flush take far less; this only keeps a stuck checkpointer from stopping the loop.
constexpr auto kGapMost = std::chrono::milliseconds(1000);
}  // namespace

GroupCommit::GroupCommit(Database& db, Later later, CheckpointGap* gap)
    : db_(db), later_(std::move(later)), gap_(gap) {}

GroupCommit::~GroupCommit() {
  *alive_ = false;
  settle();
}

GroupCommit::RequestPart GroupCommit::begin_request(std::weak_ptr<Outlet> caller, std::string device) {
  if (!open_) {
    if (gap_) gap_->give_way(kGapMost);
    // IMMEDIATE takes the write lock at once, so another writer (the provisioning command)
    // waits for this batch instead of making its first write fail.
    if (auto begun = db_.prepare("BEGIN IMMEDIATE").run(); !begun) {
      log_storage_failure(begun.error());
      return {};  // this request runs on its own, committed statement by statement
    }
    open_ = true;
    later_([this, alive = std::weak_ptr<bool>(alive_)] {
      if (auto still = alive.lock(); still && *still) settle();
    });
  }
  current_ = static_cast<int>(requests_.size());
  requests_.push_back({std::move(caller), std::move(device), {}, {}});
  return RequestPart(this, db_);
}

GroupCommit::RequestPart::RequestPart(GroupCommit* batch, Database& db)
    : batch_(batch), savepoint_(std::make_unique<TransactionGuard>(db, "request")) {
  if (!savepoint_->begun()) log_storage_failure(savepoint_->begun().error());
}

GroupCommit::RequestPart::RequestPart(RequestPart&& other) noexcept
    : batch_(std::exchange(other.batch_, nullptr)), savepoint_(std::move(other.savepoint_)) {}

GroupCommit::RequestPart::~RequestPart() {
  if (!batch_) return;
  undo();
  end({}, {});
}

void GroupCommit::RequestPart::undo() {
  if (!batch_) return;
  if (savepoint_) savepoint_->roll_back();
  batch_->drop_held_of_current();
}

void GroupCommit::RequestPart::end(std::string rid, std::string op) {
  if (!batch_) return;
  GroupCommit* batch = std::exchange(batch_, nullptr);
  bool released = true;
  if (savepoint_ && savepoint_->open()) {  // an undone part has nothing left to keep
    if (auto kept = savepoint_->commit(); !kept) {
      log_storage_failure(kept.error());
      released = false;
    }
  }
  batch->end_request(std::move(rid), std::move(op), released);
}

void GroupCommit::drop_held_of_current() {
  if (current_ < 0) return;
  std::erase_if(held_, [&](const Held& frame) { return frame.request == current_; });
}

void GroupCommit::end_request(std::string rid, std::string op, bool released) {
  if (!open_ || current_ < 0) return;
  requests_[static_cast<std::size_t>(current_)].rid = std::move(rid);
  requests_[static_cast<std::size_t>(current_)].op = std::move(op);
  current_ = -1;
  // Some failures (a full disk, an I/O error) make SQLite roll the whole transaction back by
  // itself; what the batch holds then answers with the failure at once.
  if (!db_.in_transaction()) {
    log_storage_failure("the batch's transaction was rolled back");
    finish(false);
  } else if (!released) {
    (void)db_.exec("ROLLBACK");
    finish(false);
  }
}

void GroupCommit::hold(std::weak_ptr<Outlet> outlet, std::string text, std::string_view replaces) {
  held_.push_back({std::move(outlet), std::move(text), std::string(replaces), current_});
}

void GroupCommit::settle() {
  if (!open_) return;
  Status committed = db_.prepare("COMMIT").run();
  if (!committed) {
    log_storage_failure(committed.error());
    if (db_.in_transaction()) (void)db_.exec("ROLLBACK");
  }
  finish(committed.ok());
}

void GroupCommit::finish(bool committed) {
  open_ = false;
  current_ = -1;
  ++(committed ? commits_ : failures_);
  auto held = std::move(held_);
  auto requests = std::move(requests_);
  held_.clear();
  requests_.clear();
  for (auto& frame : held) {
    if (!committed && frame.request >= 0) continue;  // what a failed request caused never happened
    if (auto outlet = frame.outlet.lock()) outlet->deliver(std::move(frame.text), frame.replaces);
  }
  if (committed) return;
  for (const auto& request : requests)
    if (auto caller = request.caller.lock())
      caller->deliver(frame_text(refusal_message(request.rid, codes::kCapacity, request.op, request.device)), {});
}

}  // namespace nookling::relay
