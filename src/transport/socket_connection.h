#pragma once
// One websocket to the relay service, plain ("ws") or over TLS ("wss"), behind one interface so
// that the login and the socket task need not care which. Every member runs on the
// connection's strand.
//
// Inbound messages are read one at a time: a read is started on demand and its result is held
// until it is taken. A read that is under way when the login hands the connection to the socket
// task simply carries on for the task.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>  // boost/asio/awaitable.hpp of Boost 1.74 uses std::exchange without it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>

#include "src/transport/socket_address.h"

namespace nookling {

using ConnectionExecutor = boost::asio::strand<boost::asio::io_context::executor_type>;

enum class InboundKind { Text, Binary, Ping, Pong, Close, End };

struct Inbound {
  InboundKind kind = InboundKind::End;
  std::string data;  // the text or payload; for Close the reason; empty for End
};

class WebSocketConnection {
 public:
  virtual ~WebSocketConnection() = default;

  virtual const ConnectionExecutor& executor() const = 0;

  // Called with each ping, pong and close frame as the reader meets it. Pings are answered
  // with a pong carrying the same payload, and a close frame with a close frame, by the
  // websocket layer itself.
  virtual void set_control_handler(std::function<void(InboundKind, std::string_view)> handler) = 0;
  // Makes sure a read is under way (or a message held) and calls `ready` once a message is
  // held. Replaces a `ready` that has not run yet; nullptr only forgets it (no read is started).
  virtual void await_message(std::function<void()> ready) = 0;
  virtual bool has_message() const = 0;
  // The held message; only when has_message(). Reading resumes on the next await_message.
  virtual Inbound take_message() = 0;

  // One text frame, written and flushed; `done(true)` on success.
  virtual void write_text(std::shared_ptr<const std::string> text, std::function<void(bool)> done) = 0;
  // Sends a close frame without code or reason (when the websocket is still open) and waits
  // for the closing handshake to end, within a few seconds; then `done`.
  virtual void close(std::function<void()> done) = 0;
  // Drops the transport at once, without a close frame.
  virtual void abort() = 0;
};

struct ConnectOutcome {
  std::shared_ptr<WebSocketConnection> connection;  // null when the connect failed
  bool timed_out = false;
};

// Where a "wss" connection gets its trust; asked only when a "wss" address is connected.
using TlsContextSource = std::function<std::shared_ptr<boost::asio::ssl::context>()>;

// Name resolution, TCP, TLS for "wss" (verified with the context from `tls` against the
// address's host) and the websocket upgrade, all within `limit`.
boost::asio::awaitable<ConnectOutcome> connect_websocket(const WebSocketAddress& address,
                                                         const TlsContextSource& tls,
                                                         ConnectionExecutor executor,
                                                         std::chrono::steady_clock::duration limit);

}  // namespace nookling
