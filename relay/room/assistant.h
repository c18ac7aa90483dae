#pragma once
// Runs the assistant's calls off the event loop: one job at a time per pair, on a small pool
// of worker threads, each outcome handed back to the event loop. Starting, cancelling and
// finishing all happen on the event-loop thread; the workers only see the queue.
#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "relay/core/background_worker.h"
#include "relay/room/assistant_provider.h"
#include "relay/room/chat_completions_client.h"

namespace nookling::relay {

// How the relay's operator sets the assistant up (command-line options of `serve`).
struct AssistantOptions {
  std::string key_file;  // empty: no assistant; the room says so with `aiReady` false
  std::string endpoint = kDefaultAssistantEndpoint;
  std::string model = kDefaultAssistantModel;
  std::chrono::milliseconds timeout{45000};
  std::int64_t daily_limit = 20;  // assistant uses per pair and room day, failures included
  std::size_t workers = 2;
};

struct AssistantJob {
  std::uint64_t serial = 0;  // set by start()
  std::string pair;
  std::string requester;
  std::string purpose;  // "memory", "dates", "recall" or "talk"
  std::string task;     // the task of a private talk
  std::string talk;     // the person's new private turn, stored only with the answer
  std::set<std::string> context;  // ids of the messages and memories it was given
  CompletionRequest request;
};

class Assistant {
 public:
  using Finish = std::function<void(const AssistantJob&, Expected<std::string>)>;

  // `provider` may be null: then nothing is ever started and `ready()` is false.
  Assistant(boost::asio::any_io_executor loop, std::unique_ptr<AssistantProvider> provider, std::int64_t daily_limit,
            std::size_t workers);
  ~Assistant();
  Assistant(const Assistant&) = delete;
  Assistant& operator=(const Assistant&) = delete;

  bool ready() const { return provider_ != nullptr; }
  std::int64_t daily_limit() const { return daily_limit_; }
  bool busy(const std::string& pair) const { return running_.count(pair) != 0; }
  const AssistantJob* running(const std::string& pair) const;

  // Queues the job; `finish` later runs on the event loop with the provider's outcome, unless
  // the job was cancelled first.
  void start(AssistantJob job, Finish finish);
  // Cancels the pair's job when `which` holds for it; returns the cancelled job.
  std::optional<AssistantJob> cancel_if(const std::string& pair, const std::function<bool(const AssistantJob&)>& which);

 private:
  struct Running {
    AssistantJob job;
    Finish finish;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  struct Queued {
    AssistantJob job;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  void run(Queued& queued);
  void deliver(const Queued& queued, Expected<std::string> outcome);

  boost::asio::any_io_executor loop_;
  std::unique_ptr<AssistantProvider> provider_;
  std::int64_t daily_limit_;
  std::uint64_t next_serial_ = 1;
  std::map<std::string, Running> running_;  // by pair; event-loop thread only
  BackgroundWorker<Queued> workers_{[this](Queued& queued) { run(queued); }};
};

}  // namespace nookling::relay
