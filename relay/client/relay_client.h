#pragma once
// A small synchronous relay client: signs the login with a device record and speaks the
// protocol one message at a time. The protocol tests and the load benchmark drive the server
// with it; it is also handy for poking a running server by hand.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/expected.h"

namespace nookling::relay {

// The login message for the challenge `nonce`, signed with the key of the device record
// ({"privateKey", "token"}, as the credential store holds it). A record that cannot sign gives an
// empty signature, which the service refuses.
nlohmann::json auth_message(const nlohmann::json& record, std::string_view nonce, bool receive = true);

class RelayClient {
 public:
  static Expected<std::unique_ptr<RelayClient>> connect(const std::string& host, unsigned short port,
                                                       std::chrono::milliseconds read_limit = std::chrono::seconds(5));
  ~RelayClient();

  // The challenge's nonce (the first message).
  Expected<std::string> challenge();
  // Answers the challenge and returns the login's result.
  Expected<nlohmann::json> login(const nlohmann::json& record, bool receive = true);

  Status send(const nlohmann::json& message);
  Status send_text(std::string_view text);
  Status send_binary(std::string_view bytes);
  // A websocket ping; its pong is taken in by the next read.
  Status ping();
  // The next message, first from those put aside while waiting for something else.
  Expected<nlohmann::json> receive();
  // Waits for the next message of the type, putting others aside.
  Expected<nlohmann::json> expect(std::string_view type);
  // Sends the request with a fresh rid and waits for its result.
  Expected<nlohmann::json> request(nlohmann::json message);
  // True when the server has closed the connection (reads end without a message).
  bool closed_by_server();

  std::deque<nlohmann::json>& set_aside() { return set_aside_; }

 private:
  RelayClient();
  Expected<nlohmann::json> read_one();
  boost::beast::error_code read_frame(boost::beast::flat_buffer& buffer);
  Status write_frame(std::string_view payload, bool binary);

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  std::deque<nlohmann::json> set_aside_;
  std::uint64_t next_rid_ = 1;
  std::chrono::milliseconds read_limit_{5000};
};

}  // namespace nookling::relay
