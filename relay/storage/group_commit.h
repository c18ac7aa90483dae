#pragma once
// Group commit: the requests handled in one turn of the event loop share one transaction, and
// everything sent meanwhile (their results, the pushes they cause) is held until it commits.
// A result thus never promises what the file does not hold yet, and the cost of a commit is
// shared by the whole turn. When the commit fails, every request of the batch is answered with
// the failure, and what they would have pushed is dropped.
//
// With the write-ahead log and synchronous=NORMAL, a committed transaction is in the log file
// before any answer leaves: it survives a crash of the process. The log reaches the disk itself
// at the next checkpoint (relay/checkpointer.h), at most about a second later; a power cut can
// take what was committed since.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "relay/core/sessions.h"
#include "relay/storage/checkpoint_gap.h"
#include "relay/storage/sqlite_db.h"

namespace nookling::relay {

class GroupCommit {
 public:
  // `later` runs a call once the event loop has done the work it has ready now. With a `gap`, a
  // batch opens only after any gap the checkpointer asked for (relay/storage/checkpoint_gap.h).
  using Later = std::function<void(std::function<void()>)>;
  GroupCommit(Database& db, Later later, CheckpointGap* gap = nullptr);
  ~GroupCommit();
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // One request's part of the batch, a savepoint of its transaction: undone when the request
  // is refused, and whenever it is left without end(), as when an exception passes through, so
  // a request happens whole or not at all. An empty part (no batch) does nothing.
  class RequestPart {
   public:
    RequestPart() = default;
    RequestPart(RequestPart&& other) noexcept;
    RequestPart& operator=(RequestPart&&) = delete;
    ~RequestPart();
    // The request failed: its writes and what it pushed so far never happened. Its answer,
    // sent after this, still leaves with the batch.
    void undo();
    // The request ends; its rid and op name it in a failure answer of the batch.
    void end(std::string rid, std::string op);

   private:
    friend class GroupCommit;
    RequestPart(GroupCommit* batch, Database& db);
    GroupCommit* batch_ = nullptr;
    std::unique_ptr<TransactionGuard> savepoint_;
  };

  // A request of `device` through `caller` begins: it joins the open batch, or opens one.
  [[nodiscard]] RequestPart begin_request(std::weak_ptr<Outlet> caller, std::string device);
  // True while a batch is open: frames for clients go to hold() instead of out.
  bool holding() const { return open_; }
  void hold(std::weak_ptr<Outlet> outlet, std::string text, std::string_view replaces);
  // Commits the open batch now and sends what it held, or the failure answers.
  void settle();

  // Since the start, for the tests and the benchmark.
  std::uint64_t commits() const { return commits_; }
  std::uint64_t failures() const { return failures_; }

 private:
  struct Held {
    std::weak_ptr<Outlet> outlet;
    std::string text;
    std::string replaces;
    int request;  // index in requests_, -1 for a frame no request caused (a challenge)
  };
  struct Request {
    std::weak_ptr<Outlet> caller;
    std::string device, rid, op;
  };
  void end_request(std::string rid, std::string op, bool released);
  void drop_held_of_current();
  void finish(bool committed);

  Database& db_;
  Later later_;
  CheckpointGap* gap_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool open_ = false;
  int current_ = -1;
  std::vector<Held> held_;
  std::vector<Request> requests_;
  std::uint64_t commits_ = 0;
  std::uint64_t failures_ = 0;
};

}  // namespace nookling::relay
