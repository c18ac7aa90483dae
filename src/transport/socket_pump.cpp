#include "src/transport/socket_pump.h"

#include <utility>  // boost/asio/awaitable.hpp of Boost 1.74 uses std::exchange without it

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "config/native_events.h"
#include "config/window_table.h"
#include "base/json_text.h"

namespace nookling {
namespace {

namespace net = boost::asio;

// A wake-up on the connection's strand: a wait that ends when someone calls wake().
class Signal {
 public:
  explicit Signal(const ConnectionExecutor& executor) : timer_(executor) {}
  net::awaitable<void> wait() {
    timer_.expires_at(net::steady_timer::time_point::max());
    boost::system::error_code cancelled;
    co_await timer_.async_wait(net::redirect_error(net::use_awaitable, cancelled));
  }
  void wake() { timer_.cancel(); }

 private:
  net::steady_timer timer_;
};

// The state both loops of one task share; every member is used on the connection's strand.
struct Task {
  explicit Task(SocketTask from)
      : task(std::move(from)),
        message_ready(task.connection->executor()),
        queue_ready(task.connection->executor()),
        written(task.connection->executor()),
        closed(task.connection->executor()) {}
  bool current() const { return task.link->generation.load() == task.generation; }

  SocketTask task;
  Signal message_ready;  // a message is held, or the read ended
  Signal queue_ready;    // the queue has a text or is closed, or the task is leaving
  Signal written;        // the write under way is over
  Signal closed;         // the closing handshake is over
  bool leaving = false;
};

// A message that arrives once another connection took over is dropped unread.
void deliver(Task& run, const std::string& text) {
  if (text.size() > kMaxInboundText || !run.current()) return;
  deliver_inbound_text(*run.task.shell, text);
}

// After the closing handshake: the notice, when this task is still the current connection.
void finish(Task& run) {
  // The generation is compared under the sender lock, as the login stores its sender: a
  // socket_open that takes over between a check and the emptying would otherwise lose its
  // fresh sender to this old task.
  std::shared_ptr<SendQueueSender> emptied;
  const bool was_current = run.task.link->sender.with([&](std::shared_ptr<SendQueueSender>& slot) {
    if (!run.current()) return false;
    emptied = std::exchange(slot, nullptr);
    return true;
  });
  // Dropped outside the lock; the slot is empty before the notice, so a send made in answer
  // to it finds no connection.
  emptied.reset();
  if (was_current)
    (void)run.task.shell->emit_to(config::kManagerWindow, config::events::kWire, nlohmann::json{{"type", "transport.closed"}});
}

// Whichever loop ends first closes the connection and wakes the other; the task ends once
// the closing handshake is over.
net::awaitable<void> leave(std::shared_ptr<Task> run) {
  if (run->leaving) co_return;
  run->leaving = true;
  run->queue_ready.wake();
  run->task.connection->close([run] { run->closed.wake(); });
  co_await run->closed.wait();
  finish(*run);
  run->task.queue.reset();
  auto on_end = std::move(run->task.on_end);
  if (on_end) on_end();
}

// Inbound messages, one after the other, until the service closes or the connection ends. A
// read is always under way, so pings are answered even while the queue keeps the writer busy.
net::awaitable<void> read_loop(std::shared_ptr<Task> run) {
  WebSocketConnection& connection = *run->task.connection;
  while (!run->leaving) {
    if (!connection.has_message()) {
      connection.await_message([weak = std::weak_ptr<Task>(run)] {
        if (auto live = weak.lock()) live->message_ready.wake();
      });
      if (!connection.has_message()) co_await run->message_ready.wait();
      if (!connection.has_message()) continue;
    }
    Inbound message = connection.take_message();
    if (message.kind == InboundKind::Text) {
      deliver(*run, message.data);
    } else if (message.kind == InboundKind::Close || message.kind == InboundKind::End) {
      break;
    }  // binary and control messages: pings are answered by the websocket layer
  }
  connection.await_message(nullptr);
  co_await leave(run);
}

// The queued texts, in order, until the queue is closed and empty or a write fails.
net::awaitable<void> write_loop(std::shared_ptr<Task> run) {
  WebSocketConnection& connection = *run->task.connection;
  while (!run->leaving) {
    auto next = run->task.queue->try_receive();
    if (next.text) {
      auto text = std::make_shared<const std::string>(std::move(*next.text));
      auto ok = std::make_shared<bool>(false);
      connection.write_text(std::move(text), [run, ok](bool done) {
        *ok = done;
        run->written.wake();
      });
      co_await run->written.wait();
      if (!*ok) break;
      continue;
    }
    if (next.closed) break;
    run->task.queue->notify_when_ready([weak = std::weak_ptr<Task>(run), executor = connection.executor()] {
      net::post(executor, [weak] {
        if (auto live = weak.lock()) live->queue_ready.wake();
      });
    });
    co_await run->queue_ready.wait();
  }
  co_await leave(run);
}

}  // namespace

void deliver_inbound_text(shell::Shell& shell, std::string_view text) {
  if (text.size() > kMaxInboundText) return;
  auto value = parse_json_text(text);
  if (value.is_discarded()) return;
  (void)shell.emit_to(config::kManagerWindow, config::events::kWire, value);
}

void start_socket_pump(SocketTask task) {
  auto run = std::make_shared<Task>(std::move(task));
  const ConnectionExecutor executor = run->task.connection->executor();
  net::co_spawn(executor, read_loop(run), net::detached);
  net::co_spawn(executor, write_loop(std::move(run)), net::detached);
}

}  // namespace nookling
