#pragma once
// One client connection: HTTP upgrade on "/ws", the challenge, the login, then requests in
// and results and pushes out, written one frame at a time in order.
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <memory>
#include <string>

#include "relay/rate_limit.h"
#include "relay/relay_core.h"
#include "relay/sessions.h"

namespace nookling::relay {

struct ServerOptions;

class Connection : public Outlet, public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::ip::tcp::socket socket, Relay& relay, const ServerOptions& options);
  void start();
  void deliver(std::string text) override;
  void dismiss() override;
  // Server shutdown: say goodbye and close.
  void shut_down();
  // Last resort at shutdown: drop the socket.
  void abort();

 private:
  void on_http(boost::beast::error_code ec);
  void on_accept(boost::beast::error_code ec);
  void read();
  void on_read(boost::beast::error_code ec);
  void on_frame(const std::string& text);
  void log_in(const std::string& text);
  void write_next();
  void close_after_flush(boost::beast::websocket::close_code code);
  void end();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  boost::beast::http::request<boost::beast::http::string_body> upgrade_;
  boost::asio::steady_timer login_timer_;
  Relay& relay_;
  std::size_t max_frame_;
  RateLimit rate_;
  std::string nonce_;
  std::string device_;  // set once logged in
  std::deque<std::string> outbox_;
  bool writing_ = false;
  bool closing_ = false;
  bool ended_ = false;
  boost::beast::websocket::close_code close_code_ = boost::beast::websocket::close_code::normal;
};

}  // namespace nookling::relay
