#pragma once
// One client connection: HTTP upgrade on "/ws", the challenge, the login, then requests in
// and results and pushes out, written one frame at a time in order.
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "relay/core/limits.h"
#include "relay/core/rate_limit.h"
#include "relay/core/relay_core.h"
#include "relay/server/server_load.h"
#include "relay/core/sessions.h"

namespace nookling::relay {

class Connection : public Outlet, public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::ip::tcp::socket socket, Relay& relay, const ConnectionLimits& limits,
             std::shared_ptr<OutboxMeter> meter);
  ~Connection() override;
  void start();
  void deliver(std::string text, std::string_view replaces) override;
  void refresh(std::string_view kind, const std::string& cause) override;
  void dismiss() override;
  // Server shutdown: say goodbye and close.
  void shut_down();
  // Last resort at shutdown, and for a connection that must make room: drop the socket.
  void abort();
  // Open and not logged in yet (upgrading, or waiting for the login).
  bool waiting_for_login() const { return device_.empty() && !ended_ && !aborted_; }

 private:
  struct Outgoing {
    std::string text;  // empty for a whole message not built yet
    std::string kind;  // set for a frame that a newer one of its kind replaces
  };

  void on_http(boost::beast::error_code ec);
  void on_accept(boost::beast::error_code ec);
  void read();
  void on_read(boost::beast::error_code ec);
  void on_frame(const std::string& text, bool is_text);
  void log_in(const std::string& text, bool is_text);
  void refuse_login(std::string_view code, std::string_view op);
  // Websocket pings and pongs count as frames; a connection sending them beyond the rate is cut.
  void count_control_frames();
  // The result for one frame of a logged-in client; `op` is set to the request's op.
  nlohmann::json reply_to(const std::string& text, bool is_text, std::string& op);
  void answer(std::string text) { deliver(std::move(text), {}); }
  void write_next();
  // Builds the whole message at the front of the outbox; false when the batch is open (it waits
  // for the commit) or there is nothing to send.
  bool build_front();
  void close_after_flush(boost::beast::websocket::close_code code);
  // Drops every queued frame but the one being written.
  void discard_waiting();
  void count_bytes(std::size_t added, std::size_t removed);
  void end();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  boost::beast::http::request<boost::beast::http::string_body> upgrade_;
  // The login's time limit, then the close's grace time.
  boost::asio::steady_timer deadline_;
  Relay& relay_;
  const ConnectionLimits& limits_;
  std::shared_ptr<OutboxMeter> meter_;
  RateLimit rate_;
  std::string address_;
  std::string nonce_;
  std::string device_;  // set once logged in
  std::deque<Outgoing> outbox_;
  // Per kind of whole message, the devices whose requests made it out of date since it was last
  // built; they share the building's time.
  std::map<std::string, std::vector<std::string>, std::less<>> causes_;
  std::size_t outbox_bytes_ = 0;
  bool writing_ = false;
  bool closing_ = false;
  bool ended_ = false;
  bool aborted_ = false;
  boost::beast::websocket::close_code close_code_ = boost::beast::websocket::close_code::normal;
};

}  // namespace nookling::relay
