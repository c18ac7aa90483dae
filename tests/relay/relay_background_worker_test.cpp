// The worker the assistant and the weather service share: jobs run in the order queued,
// stopping drops what is still queued and lets the job under way give up first.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "relay/core/background_worker.h"

namespace nookling::relay {
namespace {

struct Job {
  int id = 0;
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  bool wait_for_cancel = false;  // stands for a provider call that only a cancel ends
};

// What the worker did, as the test's thread sees it.
class Record {
 public:
  void ran(int id) {
    {
      std::lock_guard lock(mutex_);
      ran_.push_back(id);
    }
    changed_.notify_all();
  }
  void wait_for_runs(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ran_.size() >= count; });
  }
  std::vector<int> runs() {
    std::lock_guard lock(mutex_);
    return ran_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> ran_;
};

void run_job(Record& record, Job& job) {
  record.ran(job.id);
  while (job.wait_for_cancel && !job.cancelled->load()) std::this_thread::yield();
}

TEST(BackgroundWorker, RunsJobsInTheOrderQueued) {
  Record record;
  BackgroundWorker<Job> worker([&](Job& job) { run_job(record, job); });
  worker.start(1);
  for (int id = 1; id <= 20; ++id) worker.push({id});
  record.wait_for_runs(20);
  worker.stop();
  std::vector<int> expected;
  for (int id = 1; id <= 20; ++id) expected.push_back(id);
  EXPECT_EQ(record.runs(), expected);
}

TEST(BackgroundWorker, StoppingCancelsTheJobUnderWayAndDropsTheQueuedOnes) {
  Record record;
  BackgroundWorker<Job> worker([&](Job& job) { run_job(record, job); });
  worker.start(1);
  worker.push({1, std::make_shared<std::atomic<bool>>(false), true});
  record.wait_for_runs(1);  // job 1 is under way and holds the only thread
  worker.push({2});
  worker.push({3});
  std::vector<int> cancelled;
  worker.stop([&](Job& job) {
    cancelled.push_back(job.id);
    job.cancelled->store(true);
  });
  EXPECT_EQ(record.runs(), std::vector<int>{1});        // 2 and 3 never ran
  EXPECT_EQ(cancelled, (std::vector<int>{2, 3, 1}));   // queued first, then the one under way
  worker.stop();                                       // a second stop does nothing more
}

TEST(BackgroundWorker, SeveralThreadsTakeJobsSideBySide) {
  Record record;
  // Each of the first two jobs waits for a cancel that only stop() gives: both run at once.
  BackgroundWorker<Job> worker([&](Job& job) { run_job(record, job); });
  worker.start(2);
  worker.push({1, std::make_shared<std::atomic<bool>>(false), true});
  worker.push({2, std::make_shared<std::atomic<bool>>(false), true});
  record.wait_for_runs(2);
  worker.stop([](Job& job) { job.cancelled->store(true); });
  auto runs = record.runs();
  std::sort(runs.begin(), runs.end());
  EXPECT_EQ(runs, (std::vector<int>{1, 2}));
}

TEST(BackgroundWorker, AskedForNoThreadsItStillStartsOne) {
  Record record;
  BackgroundWorker<Job> worker([&](Job& job) { run_job(record, job); });
  worker.start(0);
  worker.push({7});
  record.wait_for_runs(1);
  EXPECT_EQ(record.runs(), std::vector<int>{7});
}

TEST(BackgroundWorker, ANeverStartedWorkerStopsAtOnce) {
  BackgroundWorker<Job> worker([](Job&) {});
  worker.push({1});
  std::vector<int> cancelled;
  worker.stop([&](Job& job) { cancelled.push_back(job.id); });
  EXPECT_EQ(cancelled, std::vector<int>{1});
}

}  // namespace
}  // namespace nookling::relay
