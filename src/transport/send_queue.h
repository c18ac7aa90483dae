#pragma once
// The bounded queue of outgoing message texts between socket_send (one sending end, kept in
// Runtime::sender) and the socket task of the same connection (one receiving end).
// Dropping the sending end closes the queue: the receiving end still yields every text already
// queued, then reports the end. Neither end ever waits.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nookling {

inline constexpr std::size_t kSendQueueCapacity = 64;

namespace detail {
struct SendQueueState;
}

class SendQueueSender {
 public:
  explicit SendQueueSender(std::shared_ptr<detail::SendQueueState> state);
  ~SendQueueSender();  // closes the queue
  SendQueueSender(const SendQueueSender&) = delete;
  SendQueueSender& operator=(const SendQueueSender&) = delete;

  // Appends a text without waiting. false: the queue is full, or the receiving end is gone.
  bool try_send(std::string text);

 private:
  std::shared_ptr<detail::SendQueueState> state_;
};

class SendQueueReceiver {
 public:
  explicit SendQueueReceiver(std::shared_ptr<detail::SendQueueState> state);
  ~SendQueueReceiver();  // the sending end's later texts are refused; queued ones are dropped
  SendQueueReceiver(const SendQueueReceiver&) = delete;
  SendQueueReceiver& operator=(const SendQueueReceiver&) = delete;

  struct Next {
    std::optional<std::string> text;  // the oldest queued text
    bool closed = false;              // no text: the queue is closed and empty
  };
  // Takes the oldest text without waiting; neither text nor closed: nothing yet.
  Next try_receive();
  // True when try_receive would give a text or the end.
  bool ready() const;
  // Calls `wake` once, from whichever thread makes the queue ready (at once when it is ready
  // now). A later call replaces a wake that has not run yet.
  void notify_when_ready(std::function<void()> wake);

 private:
  std::shared_ptr<detail::SendQueueState> state_;
};

struct SendQueue {
  std::shared_ptr<SendQueueSender> sender;
  std::unique_ptr<SendQueueReceiver> receiver;
};

SendQueue make_send_queue(std::size_t capacity = kSendQueueCapacity);

}  // namespace nookling
