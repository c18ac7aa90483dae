/*
 * Drives one relay connection with blocking calls: writes go straight to the socket, while a read
 * runs on the client's own io_context until it completes or the time limit passes. Messages read
 * while waiting for something else go to set_aside_ in order of arrival, and receive() and
 * expect() look there before they read again. A session calls connect(), then login(), which takes
 * the challenge and answers it, and after that request() or the plain send and receive calls.
 */
#include "relay/client/relay_client.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "relay/server/login.h"
#include "src/access/device_key.h"

namespace nookling::relay {

namespace beast = boost::beast;
using nlohmann::json;

json auth_message(const json& record, std::string_view nonce, bool receive) {
  auto signature = access::sign_challenge(record, nonce);
  return {{"op", "auth"},
          {"platform", "linux-x86_64"},
          {"protocol", kProtocolVersion},
          {"receive", receive},
          {"rid", "auth"},
          {"signature", signature ? signature.value() : std::string()},
          {"token", record.value("token", json())},
          {"version", "0.8.4"}};
}

RelayClient::RelayClient() : ws_(io_) {}
RelayClient::~RelayClient() {
  beast::error_code ignored;
  // Closes the socket without a websocket close handshake; the overload with an error code keeps a
  // failure from throwing out of the destructor.
  ws_.next_layer().close(ignored);
}

Expected<std::unique_ptr<RelayClient>> RelayClient::connect(const std::string& host, unsigned short port,
                                                           std::chrono::milliseconds read_limit) {
  std::unique_ptr<RelayClient> client(new RelayClient());
  beast::error_code ec;
  boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address(host, ec), port);
  if (ec) return fail("bad address");
  client->ws_.next_layer().connect(endpoint, ec);
  if (ec) return fail("connect: " + ec.message());
  client->ws_.next_layer().set_option(boost::asio::ip::tcp::no_delay(true), ec);
  // Bounds the reads in read_frame(); the connect and the handshake here block without it.
  client->read_limit_ = read_limit;
  client->ws_.handshake(host + ":" + std::to_string(port), "/ws", ec);
  if (ec) return fail("handshake: " + ec.message());
  client->ws_.read_message_max(8 * 1024 * 1024);
  return client;
}

beast::error_code RelayClient::read_frame(beast::flat_buffer& buffer) {
  // A read that waits too long fails instead of hanging its caller.
  bool done = false;
  beast::error_code result;
  ws_.async_read(buffer, [&](beast::error_code ec, std::size_t) {
    result = ec;
    done = true;
  });
  // An io_context that ran out of work stays stopped, and without a restart the next run would
  // return at once and look like a timeout.
  io_.restart();
  io_.run_for(read_limit_);
  if (!done) {
    beast::error_code ignored;
    // The handler writes to locals of this call, so the cancelled read must finish before they go
    // out of scope; the second run lets it.
    ws_.next_layer().cancel(ignored);
    io_.restart();
    io_.run();
    return boost::asio::error::timed_out;
  }
  return result;
}

Expected<json> RelayClient::read_one() {
  beast::flat_buffer buffer;
  beast::error_code ec = read_frame(buffer);
  if (ec) return fail("read: " + ec.message());
  json message = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
  if (message.is_discarded()) return fail("the server sent something that is not JSON");
  return message;
}

Expected<json> RelayClient::receive() {
  if (!set_aside_.empty()) {
    json message = std::move(set_aside_.front());
    set_aside_.pop_front();
    return message;
  }
  return read_one();
}

Expected<json> RelayClient::expect(std::string_view type) {
  for (auto it = set_aside_.begin(); it != set_aside_.end(); ++it) {
    if (it->value("type", "") == type) {
      json message = std::move(*it);
      set_aside_.erase(it);
      return message;
    }
  }
  while (true) {
    // Each read gets the whole limit anew, so with 5 seconds and an unrelated message every 4 the
    // wait goes on.
    auto message = read_one();
    if (!message) return message;
    if (message.value().value("type", "") == type) return message;
    set_aside_.push_back(std::move(message).value());
  }
}

Expected<std::string> RelayClient::challenge() {
  auto message = receive();
  if (!message) return fail(message.error());
  const json& m = message.value();
  if (m.value("type", "") != "auth.challenge" || !m.contains("nonce") || !m["nonce"].is_string())
    return fail("the first message is not a challenge: " + m.dump());
  return m["nonce"].get<std::string>();
}

Expected<json> RelayClient::login(const json& record, bool receive) {
  auto nonce = challenge();
  if (!nonce) return fail(nonce.error());
  if (auto sent = send(auth_message(record, nonce.value(), receive)); !sent) return fail(sent.error());
  return expect("result");
}

Status RelayClient::send(const json& message) { return send_text(message.dump()); }

Status RelayClient::send_text(std::string_view text) { return write_frame(text, false); }

Status RelayClient::send_binary(std::string_view bytes) { return write_frame(bytes, true); }

Status RelayClient::ping() {
  beast::error_code ec;
  ws_.ping({}, ec);
  if (ec) return fail("ping: " + ec.message());
  return {};
}

Status RelayClient::write_frame(std::string_view payload, bool binary) {
  beast::error_code ec;
  // The stream keeps this mode between writes, so it is set for each frame.
  ws_.binary(binary);
  ws_.write(boost::asio::buffer(payload.data(), payload.size()), ec);
  if (ec) return fail("write: " + ec.message());
  return {};
}

Expected<json> RelayClient::request(json message) {
  // Replaces any rid in the caller's message: the first request goes out as "r1", the next as
  // "r2". The loop below skips set_aside_, since no answer to a fresh rid can be there yet.
  std::string rid = "r" + std::to_string(next_rid_++);
  message["rid"] = rid;
  if (auto sent = send(message); !sent) return fail(sent.error());
  while (true) {
    auto answer = read_one();
    if (!answer) return answer;
    if (answer.value().value("type", "") == "result" && answer.value().value("rid", "") == rid) return answer;
    set_aside_.push_back(std::move(answer).value());
  }
}

bool RelayClient::closed_by_server() {
  while (true) {
    // Messages that arrive here are dropped, not set aside, and each gives the next read a new
    // time limit; only a quiet spell of that length yields false.
    beast::flat_buffer buffer;
    beast::error_code ec = read_frame(buffer);
    // Any end but our own time limit means the server closed or dropped the connection.
    if (ec) return ec != boost::asio::error::timed_out;
  }
}

}  // namespace nookling::relay
