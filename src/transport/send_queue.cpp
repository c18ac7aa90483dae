/*
 * Two ends share one mutex-guarded state that holds the queued texts, a flag for each end still
 * alive and at most one pending wake. A send, or the loss of the sender, takes that wake out under
 * the lock and calls it after unlocking, so the callback can use the queue again without deadlock.
 */
#include "src/transport/send_queue.h"

#include <deque>
#include <mutex>
#include <utility>

namespace nookling {
namespace detail {

struct SendQueueState {
  explicit SendQueueState(std::size_t capacity) : capacity(capacity) {}

  const std::size_t capacity;
  mutable std::mutex mutex;
  std::deque<std::string> texts;
  bool sender_alive = true;
  bool receiver_alive = true;
  std::function<void()> wake;

  // Call with the mutex held. A closed queue counts as ready too, so a waiting receiver wakes to
  // learn of the end.
  bool ready_locked() const { return !texts.empty() || !sender_alive; }
};

}  // namespace detail

SendQueueSender::SendQueueSender(std::shared_ptr<detail::SendQueueState> state) : state_(std::move(state)) {}

SendQueueSender::~SendQueueSender() {
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_alive = false;
    wake = std::exchange(state_->wake, nullptr);
  }
  if (wake) wake();
}

bool SendQueueSender::try_send(std::string text) {
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    // At capacity 2, a third text is refused until one is received; a refusal changes nothing and
    // wakes nobody.
    if (!state_->receiver_alive || state_->texts.size() >= state_->capacity) return false;
    state_->texts.push_back(std::move(text));
    wake = std::exchange(state_->wake, nullptr);
  }
  if (wake) wake();
  return true;
}

SendQueueReceiver::SendQueueReceiver(std::shared_ptr<detail::SendQueueState> state) : state_(std::move(state)) {}

SendQueueReceiver::~SendQueueReceiver() {
  std::lock_guard lock(state_->mutex);
  state_->receiver_alive = false;
  state_->texts.clear();
  state_->wake = nullptr;
}

SendQueueReceiver::Next SendQueueReceiver::try_receive() {
  std::lock_guard lock(state_->mutex);
  Next next;
  if (!state_->texts.empty()) {
    next.text = std::move(state_->texts.front());
    state_->texts.pop_front();
  } else {
    // Closing is reported just when no text is left, so texts queued before the sender went still
    // come out first.
    next.closed = !state_->sender_alive;
  }
  return next;
}

bool SendQueueReceiver::ready() const {
  std::lock_guard lock(state_->mutex);
  return state_->ready_locked();
}

void SendQueueReceiver::notify_when_ready(std::function<void()> wake) {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->ready_locked()) {
      state_->wake = std::move(wake);
      return;
    }
    // Ready already: the older wake is forgotten, and the new one runs on this thread once the
    // lock is released.
    state_->wake = nullptr;
  }
  wake();
}

SendQueue make_send_queue(std::size_t capacity) {
  auto state = std::make_shared<detail::SendQueueState>(capacity);
  return {std::make_shared<SendQueueSender>(state), std::make_unique<SendQueueReceiver>(state)};
}

}  // namespace nookling
