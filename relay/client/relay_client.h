#pragma once
// A small synchronous relay client: reads a device record, signs the login and speaks the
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
#include <vector>

#include <nlohmann/json.hpp>

#include "src/shell/expected.h"

namespace nookling::relay {

struct DeviceCredential {
  std::vector<unsigned char> seed;  // Ed25519 private seed
  nlohmann::json token;
};

// Takes the seed out of a device record's key document, checking that the document's public
// key belongs to it.
Expected<DeviceCredential> read_device_record(std::string_view record_text);

// 128 lowercase hexadecimal digits: the signature over the login context text and the nonce.
std::string sign_login(const std::vector<unsigned char>& seed, std::string_view nonce);

nlohmann::json auth_message(const DeviceCredential& device, std::string_view nonce, bool receive = true);

class RelayClient {
 public:
  static Expected<std::unique_ptr<RelayClient>> connect(const std::string& host, unsigned short port,
                                                       std::chrono::milliseconds read_limit = std::chrono::seconds(5));
  ~RelayClient();

  // The challenge's nonce (the first message).
  Expected<std::string> challenge();
  // Answers the challenge and returns the login's result.
  Expected<nlohmann::json> login(const DeviceCredential& device, bool receive = true);

  Status send(const nlohmann::json& message);
  Status send_text(std::string_view text);
  Status send_binary(std::string_view bytes);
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

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  std::deque<nlohmann::json> set_aside_;
  std::uint64_t next_rid_ = 1;
  std::chrono::milliseconds read_limit_{5000};
};

}  // namespace nookling::relay
