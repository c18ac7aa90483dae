#pragma once
// Work kept off the event loop: a queue of jobs and the threads that take them in turn. The
// owner pushes on the event-loop thread; each job runs on a worker thread, taken in the order
// it was queued (with one thread, strictly one after another). There is no bound here: owners
// keep at most one job per key (a pair, a city) queued or running. Stopping drops what is
// still queued, and lets the owner tell the jobs under way to give up before it waits for them.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nookling::relay {

template <class Job>
class BackgroundWorker {
 public:
  using Run = std::function<void(Job&)>;
  // Called by stop(), under the queue's lock, for each job still queued or under way.
  using Cancel = std::function<void(Job&)>;

  explicit BackgroundWorker(Run run) : run_(std::move(run)) {}
  ~BackgroundWorker() { stop(); }
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // Starts the threads (at least one); an owner with nothing to do never calls it.
  void start(std::size_t threads) {
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.emplace_back([this] { work(); });
  }

  void push(Job job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // No job starts after this; the queued ones are dropped unrun. Returns once every job under
  // way has ended. A second call does nothing more.
  void stop(const Cancel& cancel = {}) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (cancel) {
        for (auto& job : queue_) cancel(job);
        for (Job* job : under_way_) cancel(*job);
      }
      queue_.clear();
    }
    wake_.notify_all();
    for (auto& thread : threads_)
      if (thread.joinable()) thread.join();
    threads_.clear();
  }

 private:
  void work() {
    while (true) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        under_way_.push_back(&job);
      }
      run_(job);
      {
        std::lock_guard lock(mutex_);
        std::erase(under_way_, &job);
      }
    }
  }

  Run run_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<Job*> under_way_;  // jobs on the workers' stacks, for stop() to cancel
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace nookling::relay
