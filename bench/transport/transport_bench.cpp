// Prints messages per second and median latency of the relay transport on 127.0.0.1, for
// 1 KiB and 256 KiB messages: from socket_send to the service, and from the service to the
// "wire" event. The service is a Beast websocket server on a thread of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "src/access/device_key.h"
#include "src/access/hex.h"
#include "src/access/memory_credential_store.h"
#include "src/transport/async_runtime.h"
#include "src/main/commands.h"
#include "src/transport/socket_login.h"
#include "tests/support/headless_shell.h"

namespace {

using namespace nookling;
namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Records when each "wire" message (a JSON array whose first item is its index) arrives.
class TimingShell : public testing::HeadlessShell {
 public:
  explicit TimingShell(std::size_t capacity) : arrivals(capacity) {}
  // Counts each non-empty array, whatever the event name, and uses its first item as the slot in
  // `arrivals`, so that index must stay below the capacity given at construction. The time is
  // stored before the release increment, so a thread that reads `delivered` with acquire and sees
  // the new count also sees the time behind it.
  Status emit_to(std::string_view, std::string_view, const shell::Json& payload) override {
    if (payload.is_array() && !payload.empty()) {
      arrivals[payload[0].get<std::size_t>()] = Clock::now();
      delivered.fetch_add(1, std::memory_order_release);
    }
    return {};
  }
  std::vector<Clock::time_point> arrivals;
  std::atomic<std::size_t> delivered{0};
};

struct Figures {
  double per_second = 0;
  double median_us = 0;
};

// Sorts its own copy, so the caller's order is untouched. It needs at least one sample; with an
// even count it takes the upper of the two middle ones, so 2000 samples give the element at index
// 1000.
double median_us(std::vector<Clock::duration> samples) {
  std::sort(samples.begin(), samples.end());
  return std::chrono::duration<double, std::micro>(samples[samples.size() / 2]).count();
}

// Dumps the message with an empty string first to learn what the brackets, comma, quotes and index
// cost, then fills the rest with x, which JSON does not escape. For index 5 and size 1024,
// `[5,""]` takes 6 bytes, so 1018 x's bring the text to exactly 1024.
std::string message_of(std::size_t index, std::size_t size) {
  std::string text = nlohmann::json::array({index, ""}).dump();
  return nlohmann::json::array({index, std::string(size > text.size() ? size - text.size() : 0, 'x')}).dump();
}

// Yields instead of sleeping, because a wake-up delay would end up in the measured times. There is
// no time limit: another thread has to make the condition true.
void spin_until(const std::function<bool()>& done) {
  while (!done()) std::this_thread::yield();
}

// The service: logs the client in, then runs `body` with the websocket.
class BenchRelay {
 public:
  using Body = std::function<void(websocket::stream<tcp::socket>&)>;
  // Port 0 lets the system pick a free port. The acceptor already listens before the thread
  // starts, so server() can give the address at once and a client may connect before accept is
  // reached.
  explicit BenchRelay(Body body) : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this, body = std::move(body)] {
      tcp::socket socket(io_);
      acceptor_.accept(socket);
      websocket::stream<tcp::socket> ws(std::move(socket));
      ws.read_message_max(64 * 1024 * 1024);
      ws.accept();
      ws.write(net::buffer(nlohmann::json{{"type", "auth.challenge"}, {"nonce", std::string(64, 'a')}}.dump()));
      boost::beast::flat_buffer login;
      // The first message counts as the login, whatever it contains.
      ws.read(login);
      body(ws);
      // The overload that reports through an error code is needed here: the client may have closed
      // first, and an exception leaving the thread would end the program.
      boost::system::error_code ignored;
      ws.close(websocket::close_code::normal, ignored);
    });
  }
  // Blocks until the body has returned and the close is over, so whatever the body captures by
  // reference must be declared before the relay.
  ~BenchRelay() { thread_.join(); }
  std::string server() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

 private:
  net::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

struct Client {
  Client(const std::string& server, std::size_t capacity) : shell(capacity) {
    Settings settings;
    settings.server = server;
    runtime = std::make_shared<Runtime>("/nonexistent/settings.json", "default", settings);
    auto key = access::generate_device_key().value();
    const std::string record =
        nlohmann::json{{"privateKey", access::encode_hex(access::encode_device_key(key))}}.dump();
    RelayConnectOptions options;
    // Each call makes a new in-memory store that already holds the device key, under the same
    // server and "default" that the runtime was given.
    options.open_store = [server, record] {
      auto store = std::make_unique<access::MemoryCredentialStore>();
      (void)store->write(access::device_credential_entry(server, "default"), record);
      return store;
    };
    std::promise<Reply> replied;
    socket_open("manager", shell, async, runtime, options, [&](Reply r) { replied.set_value(r); });
    // Waiting here turns the callback into a plain result: the constructor returns only after a
    // successful login and throws otherwise.
    auto reply = replied.get_future().get();
    if (!reply) throw std::runtime_error("login failed: " + reply.error());
  }
  ~Client() { (void)socket_close("manager", *runtime); }

  void send(const std::string& text) {
    const auto message = nlohmann::json::parse(text);
    while (!socket_send("manager", *runtime, message)) std::this_thread::yield();  // full queue: retry
  }

  // Members are destroyed in reverse order, so `async` goes first, while the runtime and the shell
  // still exist.
  TimingShell shell;
  std::shared_ptr<Runtime> runtime;
  AsyncRuntime async{2};
};

// socket_send -> the service.
Figures upstream(std::size_t size, std::size_t latency_rounds, std::size_t burst) {
  std::vector<Clock::time_point> received(latency_rounds + burst);
  std::atomic<std::size_t> count{0};
  BenchRelay relay([&](websocket::stream<tcp::socket>& ws) {
    boost::beast::flat_buffer buffer;
    for (std::size_t i = 0; i < latency_rounds + burst; ++i) {
      ws.read(buffer);
      received[i] = Clock::now();
      // A read appends to the buffer, so the finished message has to be dropped before the next
      // one.
      buffer.consume(buffer.size());
      // Publishes received[i]: the release pairs with the acquire loads in the waits below.
      count.fetch_add(1, std::memory_order_release);
    }
  });
  Client client(relay.server(), 1);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < latency_rounds + burst; ++i) texts.push_back(message_of(i, size));

  std::vector<Clock::duration> latencies;
  for (std::size_t i = 0; i < latency_rounds; ++i) {
    const auto message = nlohmann::json::parse(texts[i]);
    const auto sent = Clock::now();
    (void)socket_send("manager", *client.runtime, message);
    // Waiting for each message keeps one in flight at a time, so the latency holds no queueing
    // behind earlier messages.
    spin_until([&] { return count.load(std::memory_order_acquire) == i + 1; });
    latencies.push_back(received[i] - sent);
  }
  const auto start = Clock::now();
  // send parses each text and retries while the queue is full, both inside the timed span, so the
  // upstream rate includes that work.
  for (std::size_t i = latency_rounds; i < latency_rounds + burst; ++i) client.send(texts[i]);
  spin_until([&] { return count.load(std::memory_order_acquire) == latency_rounds + burst; });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {burst / seconds, median_us(latencies)};
}

// The service -> the "wire" event.
Figures downstream(std::size_t size, std::size_t latency_rounds, std::size_t burst) {
  std::vector<Clock::time_point> sent(latency_rounds + burst);
  std::atomic<TimingShell*> shell{nullptr};
  Clock::time_point burst_start;
  BenchRelay relay([&](websocket::stream<tcp::socket>& ws) {
    // The body can start before the Client constructor has returned to the main thread, so it
    // waits until the shell's address is stored.
    spin_until([&] { return shell.load() != nullptr; });
    ws.text(true);
    for (std::size_t i = 0; i < latency_rounds; ++i) {
      const std::string text = message_of(i, size);
      sent[i] = Clock::now();
      ws.write(net::buffer(text));
      spin_until([&] { return shell.load()->delivered.load(std::memory_order_acquire) == i + 1; });
    }
    std::vector<std::string> texts;
    // Built before the burst clock starts, so making the JSON does not count towards the rate.
    for (std::size_t i = latency_rounds; i < latency_rounds + burst; ++i) texts.push_back(message_of(i, size));
    burst_start = Clock::now();
    for (const auto& text : texts) ws.write(net::buffer(text));
    // Returning from the body closes the websocket, so the service stays until the last message
    // has been delivered.
    spin_until([&] { return shell.load()->delivered.load(std::memory_order_acquire) == latency_rounds + burst; });
  });
  Client client(relay.server(), latency_rounds + burst);
  shell = &client.shell;
  spin_until([&] { return client.shell.delivered.load(std::memory_order_acquire) == latency_rounds + burst; });
  std::vector<Clock::duration> latencies;
  for (std::size_t i = 0; i < latency_rounds; ++i) latencies.push_back(client.shell.arrivals[i] - sent[i]);
  // The last slot belongs to the last burst message, index 21999 for 1 KiB, and the span ends at
  // its arrival, not when this thread noticed it. If 20000 messages take 0.5 s, the rate is 40000
  // per second.
  const double seconds = std::chrono::duration<double>(client.shell.arrivals.back() - burst_start).count();
  return {burst / seconds, median_us(latencies)};
}

}  // namespace

int main() {
  struct Size {
    const char* name;
    std::size_t bytes, latency_rounds, burst;
  };
  // The large size gets fewer rounds because its texts are all held in memory: upstream builds
  // 1200 of 256 KiB, about 300 MiB.
  const Size sizes[] = {{"1 KiB", 1024, 2000, 20000}, {"256 KiB", 256 * 1024, 200, 1000}};
  std::printf("%-28s %8s %14s %16s\n", "direction", "size", "messages/s", "median latency");
  for (const auto& size : sizes) {
    const Figures up = upstream(size.bytes, size.latency_rounds, size.burst);
    std::printf("%-28s %8s %14.0f %13.1f us\n", "socket_send -> service", size.name, up.per_second, up.median_us);
    const Figures down = downstream(size.bytes, size.latency_rounds, size.burst);
    std::printf("%-28s %8s %14.0f %13.1f us\n", "service -> wire event", size.name, down.per_second, down.median_us);
  }
  return 0;
}
