#pragma once
// A gap between two of the event loop's batches, for the checkpointer. Emptying the log needs the
// writer's lock, which a busy event loop holds almost all the time, and a log that is never
// wholly copied while nobody writes never starts over: under steady writes it would grow without
// end. So when the log is past its bound and the lock was not free, the checkpointer asks, and
// the event loop, before opening its next batch, waits while the checkpointer empties the log
// (the copy of what was written since its last pass, and a flush). Both waits are bounded.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace nookling::relay {

class CheckpointGap {
 public:
  // The event loop, before it opens a batch: when asked, gives way until the checkpointer is done
  // or `most` has passed. Cheap when nobody asked.
  void give_way(std::chrono::milliseconds most);

  // The checkpointer: asks for a gap and waits at most `most` for the event loop to give way;
  // true when it has, and then the lock is free until done() (which must follow).
  bool ask(std::chrono::milliseconds most);
  void done();

  // Gaps given since the start, for the tests and the benchmark.
  std::uint64_t given() const;

 private:
  enum class Phase { idle, asked, given };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Phase phase_ = Phase::idle;
  std::uint64_t given_ = 0;
};

}  // namespace nookling::relay
