#include "src/main/transport/socket_pump.h"

#include <random>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "config/native_events.h"
#include "config/window_table.h"

namespace nookling {
namespace {

class SocketPump : public std::enable_shared_from_this<SocketPump> {
 public:
  explicit SocketPump(SocketTask task) : task_(std::move(task)), coin_(std::random_device{}()) {}

  void start() {
    boost::asio::post(task_.connection->executor(), [self = shared_from_this()] { self->step(); });
  }

 private:
  bool current() const { return task_.link->generation.load() == task_.generation; }

  // One wait of the loop: whichever source is ready wins; when both are, a fair coin decides,
  // so neither a busy socket nor a busy queue can starve the other.
  void step() {
    if (writing_ || leaving_) return;
    const bool socket_ready = task_.connection->has_message();
    // Keep a read under way whenever no message is held, so inbound messages (and pings) are
    // seen even while the queue stays busy. The read keeps the task alive.
    if (!socket_ready) task_.connection->await_message([self = shared_from_this()] { self->step(); });
    const bool queue_ready = task_.queue->ready();
    if (!queue_ready && !socket_ready) {
      task_.queue->notify_when_ready([weak = weak_from_this(), executor = task_.connection->executor()] {
        boost::asio::post(executor, [weak] {
          if (auto self = weak.lock()) self->step();
        });
      });
      return;
    }
    const bool take_queue = queue_ready && (!socket_ready || std::bernoulli_distribution(0.5)(coin_));
    if (take_queue)
      serve_queue();
    else
      serve_socket();
  }

  void serve_queue() {
    auto next = task_.queue->try_receive();
    if (!next.text) return leave();  // closed and empty
    writing_ = true;
    auto text = std::make_shared<const std::string>(std::move(*next.text));
    task_.connection->write_text(std::move(text), [self = shared_from_this()](bool written) {
      self->writing_ = false;
      if (!written) return self->leave();
      self->step();
    });
  }

  void serve_socket() {
    Inbound message = task_.connection->take_message();
    switch (message.kind) {
      case InboundKind::Text:
        deliver(message.data);
        break;
      case InboundKind::Close:
      case InboundKind::End:
        return leave();
      default:  // binary and control messages: pings are answered by the websocket layer
        break;
    }
    step();
  }

  // Size first, then currency, then the parse; anything refused is dropped silently.
  void deliver(const std::string& text) {
    if (text.size() > kMaxInboundText || !current()) return;
    auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return;
    (void)task_.shell->emit_to(config::kManagerWindow, config::events::kWire, value);
  }

  void leave() {
    if (leaving_) return;
    leaving_ = true;
    task_.connection->close([self = shared_from_this()] { self->finish(); });
  }

  void finish() {
    if (current()) {
      // Empty the slot before the notice, so a send made in answer to it finds no connection.
      auto sender = task_.link->sender.exchange(nullptr);
      sender.reset();
      (void)task_.shell->emit_to(config::kManagerWindow, config::events::kWire, nlohmann::json{{"type", "transport.closed"}});
    }
    task_.connection->await_message(nullptr);
    task_.queue.reset();
    auto on_end = std::move(task_.on_end);
    task_.connection.reset();
    if (on_end) on_end();
  }

  SocketTask task_;
  std::minstd_rand coin_;
  bool writing_ = false;
  bool leaving_ = false;
};

}  // namespace

void start_socket_pump(SocketTask task) { std::make_shared<SocketPump>(std::move(task))->start(); }

}  // namespace nookling
