/*
 * Hands jobs to worker threads and brings their outcomes back to the event loop. start lists a job
 * under its pair and queues a copy that shares its cancel flag; a worker runs it and deliver posts
 * the outcome. The running_ map is touched only on the loop thread, which is why it has no lock.
 */
#include "relay/room/assistant.h"

#include <algorithm>

#include <boost/asio/post.hpp>

#include "relay/core/error_codes.h"

namespace nookling::relay {

Assistant::Assistant(boost::asio::any_io_executor loop, std::unique_ptr<AssistantProvider> provider,
                     std::int64_t daily_limit, std::size_t workers)
    : loop_(std::move(loop)), provider_(std::move(provider)), daily_limit_(daily_limit) {
  if (provider_) workers_.start(workers);
}

Assistant::~Assistant() {
  // A provider call under way gives up; its outcome, like every queued job, is dropped.
  workers_.stop([](Queued& queued) { queued.cancelled->store(true); });
}

const AssistantJob* Assistant::running(const std::string& pair) const {
  auto it = running_.find(pair);
  // Points into the map, so it is good only until the pair's entry is removed.
  return it == running_.end() ? nullptr : &it->second.job;
}

void Assistant::start(AssistantJob job, Finish finish) {
  if (!provider_) return;
  job.serial = next_serial_++;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  running_[job.pair] = Running{job, std::move(finish), cancelled};
  workers_.push(Queued{std::move(job), cancelled});
}

std::optional<AssistantJob> Assistant::cancel_if(const std::string& pair,
                                                  const std::function<bool(const AssistantJob&)>& which) {
  auto it = running_.find(pair);
  if (it == running_.end() || !which(it->second.job)) return std::nullopt;
  it->second.cancelled->store(true);
  AssistantJob job = std::move(it->second.job);
  // Frees the pair at once, even if a worker is still busy with the old call.
  running_.erase(it);
  return job;
}

void Assistant::run(Queued& queued) {
  Expected<std::string> outcome = queued.cancelled->load()
                                      ? Expected<std::string>(fail(std::string(codes::kAiCancelled)))
                                      : provider_->complete(queued.job.request, *queued.cancelled);
  deliver(queued, std::move(outcome));
}

void Assistant::deliver(const Queued& queued, Expected<std::string> outcome) {
  boost::asio::post(loop_, [this, serial = queued.job.serial, pair = queued.job.pair,
                            outcome = std::move(outcome)]() mutable {
    // The serial tells jobs of one pair apart: if job 4 is cancelled and job 5 started, the
    // outcome of 4 finds 5 listed and is dropped.
    auto it = running_.find(pair);
    // A cancelled job was taken off the list when it was cancelled; its outcome is dropped.
    if (it == running_.end() || it->second.job.serial != serial || it->second.cancelled->load()) return;
    Running done = std::move(it->second);
    // Removed before finish runs, so the pair no longer counts as busy and finish may start
    // another job.
    running_.erase(it);
    done.finish(done.job, std::move(outcome));
  });
}

}  // namespace nookling::relay
