// Group commit: the requests of one turn share a transaction, and nothing they send leaves
// before it has committed; a failed commit answers each of them with the failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <functional>
#include <memory>
#include <vector>

#include "relay/features.h"
#include "relay/storage/group_commit.h"
#include "relay/core/relay_log.h"
#include "relay/storage/storage.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;

// A client's end: records each frame with what another connection to the file could read at
// that moment.
class RecordingOutlet : public Outlet {
 public:
  explicit RecordingOutlet(std::function<std::int64_t()> rows_on_disk) : rows_on_disk_(std::move(rows_on_disk)) {}
  void deliver(std::string text, std::string_view) override {
    frames.push_back(json::parse(text));
    rows_seen.push_back(rows_on_disk_());
  }
  void dismiss() override {}
  void refresh(std::string_view, const std::string&) override {}
  std::vector<json> frames;
  std::vector<std::int64_t> rows_seen;

 private:
  std::function<std::int64_t()> rows_on_disk_;
};

class GroupCommitTest : public testing::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    if (HasFatalFailure()) return;
    auto observer = Database::open(Storage::file_in(dir_));
    ASSERT_TRUE(observer) << observer.error();
    observer_ = std::make_unique<Database>(std::move(observer).value());
    commits_ = std::make_unique<GroupCommit>(storage_->database(),
                                             [this](std::function<void()> call) { turn_end_.push_back(std::move(call)); });
  }
  void TearDown() override {
    commits_.reset();
    observer_.reset();
    StorageFixture::TearDown();
  }

  std::shared_ptr<RecordingOutlet> outlet() {
    return std::make_shared<RecordingOutlet>([this] {
      auto s = observer_->prepare("SELECT COUNT(*) FROM problem_reports");
      return s.step() ? s.integer(0) : -1;
    });
  }
  // One request as a connection runs it: a write, a push to the partner, then its result.
  void request(const std::shared_ptr<RecordingOutlet>& caller, const std::shared_ptr<RecordingOutlet>& partner,
               const std::string& rid) {
    auto part = commits_->begin_request(caller, "device-" + rid);
    ASSERT_TRUE(commits_->holding());
    ASSERT_TRUE(storage_->add_report("NK-" + rid, "device-" + rid, "other", "", 1));
    commits_->hold(partner, json{{"type", "letters.sync"}}.dump(), "letters.sync");
    commits_->hold(caller, json{{"type", "result"}, {"rid", rid}, {"ok", true}}.dump(), {});
    part.end(rid, "diagnostic.report");
  }
  void end_turn() {
    auto calls = std::move(turn_end_);
    turn_end_.clear();
    for (auto& call : calls) call();
  }

  std::unique_ptr<Database> observer_;
  std::unique_ptr<GroupCommit> commits_;
  std::vector<std::function<void()>> turn_end_;
};

TEST_F(GroupCommitTest, NothingLeavesBeforeTheCommitAndOneCommitServesTheTurn) {
  auto a = outlet(), b = outlet(), c = outlet();
  request(a, b, "r1");
  request(c, a, "r2");
  EXPECT_TRUE(a->frames.empty());
  EXPECT_TRUE(b->frames.empty());
  EXPECT_TRUE(c->frames.empty());
  ASSERT_EQ(turn_end_.size(), 1u);  // one batch for the whole turn

  end_turn();
  EXPECT_EQ(commits_->commits(), 1u);
  EXPECT_FALSE(commits_->holding());
  // Every frame, results and pushes alike, left after both rows were in the file.
  for (const auto& side : {a, b, c}) {
    ASSERT_FALSE(side->frames.empty());
    for (auto rows : side->rows_seen) EXPECT_EQ(rows, 2);
  }
  // In the order they were produced.
  EXPECT_EQ(a->frames[0]["type"], "result");
  EXPECT_EQ(a->frames[1]["type"], "letters.sync");
  EXPECT_EQ(c->frames[0]["rid"], "r2");
}

TEST_F(GroupCommitTest, AFailedCommitAnswersEveryRequestOfTheBatchWithTheFailure) {
  auto a = outlet(), b = outlet(), c = outlet();
  // A commit hook that refuses turns the COMMIT into a rollback, as a failing disk would.
  sqlite3_commit_hook(storage_->database().handle(), [](void*) { return 1; }, nullptr);
  request(a, b, "r1");
  request(c, b, "r2");
  end_turn();
  EXPECT_EQ(commits_->failures(), 1u);
  EXPECT_FALSE(storage_->database().in_transaction());

  for (const auto& [side, rid] : {std::pair{a, "r1"}, std::pair{c, "r2"}}) {
    ASSERT_EQ(side->frames.size(), 1u) << side->frames.size();
    const json& answer = side->frames[0];
    EXPECT_EQ(answer["type"], "result");
    EXPECT_EQ(answer["rid"], rid);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], "CAPACITY");
    EXPECT_TRUE(answer["traceId"].is_string());
    EXPECT_EQ(side->rows_seen[0], 0);
  }
  EXPECT_TRUE(b->frames.empty());  // what the failed requests would have pushed never happened

  // The next batch starts afresh.
  sqlite3_commit_hook(storage_->database().handle(), nullptr, nullptr);
  request(a, b, "r3");
  end_turn();
  EXPECT_EQ(commits_->commits(), 1u);
  EXPECT_EQ(a->frames.back()["rid"], "r3");
  EXPECT_EQ(a->rows_seen.back(), 1);
}

TEST_F(GroupCommitTest, ABlockThatFailsInsideTheBatchIsUndoneAlone) {
  auto a = outlet(), b = outlet();
  request(a, b, "r1");
  auto part = commits_->begin_request(a, "device-r2");
  Status failed = in_transaction(storage_->database(), [&]() -> Status {
    EXPECT_TRUE(storage_->add_report("NK-r2", "device-r2", "other", "", 1));
    return fail("refused half way");
  });
  EXPECT_FALSE(failed);
  EXPECT_TRUE(storage_->database().in_transaction());  // the batch goes on
  part.end("r2", "diagnostic.report");
  end_turn();
  EXPECT_EQ(commits_->commits(), 1u);
  EXPECT_EQ(a->rows_seen.back(), 1);  // r1's row, not the undone one
}

TEST_F(GroupCommitTest, ARequestThatIsRefusedOrThrowsIsUndoneWithItsPushesAndStillAnswered) {
  struct Case {
    std::string name;
    // Runs request r2 of `a`, which writes and pushes to `b` before it fails.
    std::function<void(const std::shared_ptr<RecordingOutlet>& a, const std::shared_ptr<RecordingOutlet>& b)> run;
  };
  auto write_and_push = [&](const std::shared_ptr<RecordingOutlet>& b) {
    ASSERT_TRUE(storage_->add_report("NK-r2", "device-r2", "other", "", 1));
    commits_->hold(b, json{{"type", "letters.sync"}}.dump(), "letters.sync");
  };
  auto refusal = json{{"type", "result"}, {"rid", "r2"}, {"ok", false}}.dump();
  const std::vector<Case> cases = {
      {"refused", [&](auto& a, auto& b) {
         auto part = commits_->begin_request(a, "device-r2");
         write_and_push(b);
         part.undo();
         commits_->hold(a, refusal, {});
         part.end("r2", "diagnostic.report");
       }},
      {"thrown inside a block, caught by the frame", [&](auto& a, auto& b) {
         auto part = commits_->begin_request(a, "device-r2");
         EXPECT_THROW((void)in_transaction(storage_->database(), [&]() -> Status {
                        write_and_push(b);
                        throw std::runtime_error("failed half way");
                      }),
                      std::runtime_error);
         part.undo();
         commits_->hold(a, refusal, {});
         part.end("r2", "diagnostic.report");
       }},
      {"thrown past the request", [&](auto& a, auto& b) {
         try {
           auto part = commits_->begin_request(a, "device-r2");
           write_and_push(b);
           throw std::runtime_error("failed half way");
         } catch (const std::runtime_error&) {
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(storage_->database().exec("DELETE FROM problem_reports"));
    auto a = outlet(), b = outlet();
    request(a, b, "r1");
    c.run(a, b);
    EXPECT_TRUE(storage_->database().in_transaction());  // the batch goes on
    request(a, b, "r3");
    end_turn();
    EXPECT_EQ(commits_->failures(), 0u);
    EXPECT_EQ(a->rows_seen.back(), 2);  // r1's and r3's rows, not r2's
    EXPECT_EQ(b->frames.size(), 2u);     // what r2 pushed never happened
    std::vector<std::string> rids;
    for (const auto& frame : a->frames) rids.push_back(frame.value("rid", ""));
    EXPECT_NE(std::find(rids.begin(), rids.end(), "r3"), rids.end());
  }
}

TEST_F(GroupCommitTest, OutsideABatchFramesAreNotHeld) {
  EXPECT_FALSE(commits_->holding());
  commits_->settle();  // nothing open: nothing happens
  EXPECT_EQ(commits_->commits(), 0u);
  EXPECT_TRUE(turn_end_.empty());
}

}  // namespace
}  // namespace nookling::relay
