/*
 * Opens a websocket over plain TCP or TLS and drives it through one template, so both kinds share
 * the same reading, writing and closing code. Connecting runs resolution, TCP, TLS where wanted
 * and the upgrade as one coroutine, with a single timer that can cut any step off. Afterwards a
 * read result is stored in the connection and announced through a one-time callback; the next read
 * waits until somebody asks again. Pending operations hold a shared pointer to the connection, so
 * it outlives them.
 */
#include "src/transport/socket_connection.h"

#include <optional>
#include <type_traits>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace nookling {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// How long a closing handshake may take before the transport is dropped.
constexpr auto kCloseLimit = std::chrono::seconds(5);

InboundKind kind_of(websocket::frame_type frame) {
  switch (frame) {
    case websocket::frame_type::ping: return InboundKind::Ping;
    case websocket::frame_type::pong: return InboundKind::Pong;
    case websocket::frame_type::close: return InboundKind::Close;
  }
  return InboundKind::End;
}

// Must be owned by a shared_ptr, since its operations call shared_from_this(). The reading state
// has no lock and relies on everything running on the strand.
template <class Ws>
class BeastConnection final : public WebSocketConnection,
                              public std::enable_shared_from_this<BeastConnection<Ws>> {
 public:
  template <class... Args>
  explicit BeastConnection(ConnectionExecutor executor, Args&&... args)
      : executor_(std::move(executor)), ws_(executor_, std::forward<Args>(args)...) {}

  Ws& stream() { return ws_; }
  const ConnectionExecutor& executor() const override { return executor_; }

  void set_control_handler(std::function<void(InboundKind, std::string_view)> handler) override {
    control_ = std::move(handler);
    // Capturing plain `this` is enough here: the callback is stored in ws_, a member of this same
    // object.
    ws_.control_callback([this](websocket::frame_type frame, beast::string_view payload) {
      if (control_) control_(kind_of(frame), std::string_view(payload.data(), payload.size()));
    });
  }

  void await_message(std::function<void()> ready) override {
    ready_ = std::move(ready);
    if (!ready_) return;
    if (message_) {
      // Posted instead of called directly, so `ready` never runs inside the caller's own
      // await_message.
      if (ready_) net::post(executor_, std::exchange(ready_, nullptr));
      return;
    }
    // The websocket stream allows one read at a time. A read already under way serves the new
    // `ready`, which on_read picks up from the field when it finishes.
    if (reading_) return;
    reading_ = true;
    // Shared by the copies of the completion handler, so its destructor runs once, when the last
    // of them is gone.
    auto guard = std::make_shared<ReadGuard>(this->weak_from_this());
    ws_.async_read(buffer_, [self = this->shared_from_this(), guard](error_code ec, std::size_t) {
      guard->completed = true;
      self->on_read(ec);
    });
  }

  bool has_message() const override { return message_.has_value(); }

  Inbound take_message() override {
    // Calling this with no message held is undefined behaviour. The reset is needed because a
    // moved-from optional still counts as filled, and has_message() would stay true.
    Inbound message = std::move(*message_);
    message_.reset();
    return message;
  }

  void write_text(std::shared_ptr<const std::string> text, std::function<void(bool)> done) override {
    ws_.text(true);
    // The buffer is made before `text` is moved into the handler, as argument evaluation order is
    // unspecified. The handler then keeps the string alive, since the buffer merely points into
    // it.
    auto buffer = net::buffer(*text);
    ws_.async_write(buffer, [self = this->shared_from_this(), text = std::move(text), done = std::move(done)](
                                error_code ec, std::size_t) { done(!ec); });
  }

  void close(std::function<void()> done) override {
    if (!ws_.is_open()) {
      net::post(executor_, std::move(done));
      return;
    }
    // The handshake limit also covers the closing handshake, so a silent peer cannot hold `done`
    // back for longer than five seconds. Idle timeouts and keep-alive pings stay off.
    ws_.set_option(websocket::stream_base::timeout{kCloseLimit, websocket::stream_base::none(), false});
    ws_.async_close(websocket::close_reason{},
                    [self = this->shared_from_this(), done = std::move(done)](error_code) { done(); });
  }

  // Closing the lowest layer makes pending operations finish with an error; a read cut off this
  // way is delivered as End.
  void abort() override { beast::get_lowest_layer(ws_).close(); }

 private:
  // Turns every outcome into a held message, so the waiting side learns of failures the same way
  // as of data. A peer closing with reason "bye" gives Close with "bye"; a broken transport gives
  // End with no data.
  void on_read(error_code ec) {
    reading_ = false;
    if (!ec) {
      message_ = Inbound{ws_.got_text() ? InboundKind::Text : InboundKind::Binary,
                         beast::buffers_to_string(buffer_.data())};
    } else if (ec == websocket::error::closed) {
      const auto& reason = ws_.reason().reason;
      message_ = Inbound{InboundKind::Close, std::string(reason.data(), reason.size())};
    } else {
      message_ = Inbound{InboundKind::End, {}};
    }
    // Empties the buffer, because the next read appends to it and would otherwise deliver this
    // message's bytes again.
    buffer_.consume(buffer_.size());
    // Runs last, with the message stored and `ready_` already cleared, so the callback may take
    // the message and call await_message again at once.
    if (auto ready = std::exchange(ready_, nullptr)) ready();
  }

  // A read dropped unfinished (the runtime shutting down) forgets its `ready`, which may hold
  // the task that owns this connection: no cycle outlives the runtime.
  struct ReadGuard {
    explicit ReadGuard(std::weak_ptr<BeastConnection> owner) : owner(std::move(owner)) {}
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    std::weak_ptr<BeastConnection> owner;
    bool completed = false;
    ~ReadGuard() {
      if (completed) return;
      // The lock fails when the connection itself is already being destroyed, and then there is
      // nothing left to clear.
      if (auto connection = owner.lock()) connection->ready_ = nullptr;
    }
  };

  ConnectionExecutor executor_;
  Ws ws_;
  beast::flat_buffer buffer_;
  bool reading_ = false;
  std::optional<Inbound> message_;
  std::function<void()> ready_;
  std::function<void(InboundKind, std::string_view)> control_;
};

// Takes the steps in order and stops at the first error. It knows nothing of the time limit: an
// expired timer shows up here as an ordinary failure of the current step.
template <class Ws>
net::awaitable<bool> establish(BeastConnection<Ws>& connection, const WebSocketAddress& address,
                               tcp::resolver& resolver) {
  error_code ec;
  auto endpoints = co_await resolver.async_resolve(address.host, std::to_string(address.port),
                                                   net::redirect_error(net::use_awaitable, ec));
  if (ec) co_return false;
  Ws& ws = connection.stream();
  co_await beast::get_lowest_layer(ws).async_connect(endpoints, net::redirect_error(net::use_awaitable, ec));
  if (ec) co_return false;
  if constexpr (std::is_same_v<Ws, TlsStream>) {
    auto& tls = ws.next_layer();
    error_code not_ip;
    // Parsing serves as a test and its result is dropped: an error means the host is a name such
    // as "relay.example".
    net::ip::make_address(address.host, not_ip);
    // Server name indication is for names only, never for address literals.
    if (not_ip && !SSL_set_tlsext_host_name(tls.native_handle(), address.host.c_str())) co_return false;
    // Has to be in place before the handshake, during which the certificate is checked.
    tls.set_verify_callback(net::ssl::host_name_verification(address.host));
    co_await tls.async_handshake(net::ssl::stream_base::client, net::redirect_error(net::use_awaitable, ec));
    if (ec) co_return false;
  }
  // The upgrade sends the host as written, with any port, whereas lookup and TLS used the bare
  // host.
  co_await ws.async_handshake(address.host_header, address.target, net::redirect_error(net::use_awaitable, ec));
  co_return !ec;
}

template <class Ws>
net::awaitable<ConnectOutcome> connect_as(std::shared_ptr<BeastConnection<Ws>> connection,
                                          const WebSocketAddress& address, ConnectionExecutor executor,
                                          std::chrono::steady_clock::duration limit) {
  // One limit for every step: when it expires, the step under way is cut off.
  auto resolver = std::make_shared<tcp::resolver>(executor);
  auto timer = std::make_shared<net::steady_timer>(executor, limit);
  auto timed_out = std::make_shared<bool>(false);
  // The weak pointer keeps the timer from prolonging the connection's life. Resolver and flag are
  // shared because the handler may run after this coroutine has ended.
  timer->async_wait([resolver, timed_out, weak = std::weak_ptr(connection)](error_code ec) {
    // Cancelling the timer lands here with an error and leaves the flag untouched.
    if (ec) return;
    *timed_out = true;
    // Both calls are needed: cancel() ends a lookup, while abort() ends the steps that use the
    // socket.
    resolver->cancel();
    if (auto live = weak.lock()) live->abort();
  });
  const bool connected = co_await establish(*connection, address, *resolver);
  timer->cancel();
  // Tested before `connected`, as a cut-off step also returns false and would pass for a plain
  // failure.
  if (*timed_out) co_return ConnectOutcome{nullptr, true};
  if (!connected) co_return ConnectOutcome{nullptr, false};
  co_return ConnectOutcome{connection, false};
}

}  // namespace

// `address` and `tls` are held by reference across suspensions, so both must outlive the awaited
// call.
net::awaitable<ConnectOutcome> connect_websocket(const WebSocketAddress& address,
                                                 const TlsContextSource& tls,
                                                 ConnectionExecutor executor,
                                                 std::chrono::steady_clock::duration limit) {
  if (address.secure) {
    std::shared_ptr<net::ssl::context> context = tls ? tls() : nullptr;
    // Without a context a "wss" connect fails before any network step, and not as a timeout; it
    // never falls back to plain.
    if (!context) co_return ConnectOutcome{nullptr, false};
    auto connection = std::make_shared<BeastConnection<TlsStream>>(executor, *context);
    co_return co_await connect_as(std::move(connection), address, executor, limit);
  }
  auto connection = std::make_shared<BeastConnection<PlainStream>>(executor);
  co_return co_await connect_as(std::move(connection), address, executor, limit);
}

}  // namespace nookling
