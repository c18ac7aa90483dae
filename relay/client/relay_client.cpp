#include "relay/client/relay_client.h"

#include <openssl/evp.h>

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "relay/random_ids.h"
#include "src/access/login_context.h"

namespace nookling::relay {

namespace beast = boost::beast;
using nlohmann::json;

namespace {

std::vector<unsigned char> decode_hex(std::string_view hex) {
  std::vector<unsigned char> out;
  if (hex.size() % 2) return out;
  for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

std::vector<unsigned char> public_key_of(const std::vector<unsigned char>& seed) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()), EVP_PKEY_free);
  std::vector<unsigned char> pub(32);
  std::size_t length = 32;
  if (!key || EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &length) != 1) return {};
  return pub;
}

}  // namespace

Expected<DeviceCredential> read_device_record(std::string_view record_text) {
  json record = json::parse(record_text, nullptr, false);
  if (!record.is_object() || !record.contains("privateKey") || !record["privateKey"].is_string())
    return fail("the record has no key");
  auto der = decode_hex(record["privateKey"].get<std::string>());
  static const std::vector<unsigned char> prefix = {0x30, 0x51, 0x02, 0x01, 0x01, 0x30, 0x05, 0x06,
                                                    0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
  if (der.size() != 83 || !std::equal(prefix.begin(), prefix.end(), der.begin()) || der[48] != 0x81 ||
      der[49] != 0x21 || der[50] != 0x00)
    return fail("the key document is not a version 2 Ed25519 document");
  DeviceCredential device;
  device.seed.assign(der.begin() + 16, der.begin() + 48);
  if (public_key_of(device.seed) != std::vector<unsigned char>(der.begin() + 51, der.end()))
    return fail("the document's public key does not belong to its private key");
  device.token = record.value("token", json());
  return device;
}

std::string sign_login(const std::vector<unsigned char>& seed, std::string_view nonce) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string message = std::string(access::kLoginContext) + std::string(nonce);
  unsigned char signature[64];
  std::size_t length = sizeof signature;
  if (!key || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1)
    return {};
  return hex_encode(signature, length);
}

json auth_message(const DeviceCredential& device, std::string_view nonce, bool receive) {
  return {{"op", "auth"},       {"platform", "linux-x86_64"},          {"protocol", 7},
          {"receive", receive}, {"rid", "auth"},                       {"signature", sign_login(device.seed, nonce)},
          {"token", device.token}, {"version", "0.8.4"}};
}

RelayClient::RelayClient() : ws_(io_) {}
RelayClient::~RelayClient() {
  beast::error_code ignored;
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
  io_.restart();
  io_.run_for(read_limit_);
  if (!done) {
    beast::error_code ignored;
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

Expected<json> RelayClient::login(const DeviceCredential& device, bool receive) {
  auto nonce = challenge();
  if (!nonce) return fail(nonce.error());
  if (auto sent = send(auth_message(device, nonce.value(), receive)); !sent) return fail(sent.error());
  return expect("result");
}

Status RelayClient::send(const json& message) { return send_text(message.dump()); }

Status RelayClient::send_text(std::string_view text) {
  beast::error_code ec;
  ws_.text(true);
  ws_.write(boost::asio::buffer(text.data(), text.size()), ec);
  if (ec) return fail("write: " + ec.message());
  return {};
}

Status RelayClient::send_binary(std::string_view bytes) {
  beast::error_code ec;
  ws_.binary(true);
  ws_.write(boost::asio::buffer(bytes.data(), bytes.size()), ec);
  if (ec) return fail("write: " + ec.message());
  return {};
}

Expected<json> RelayClient::request(json message) {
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
    beast::flat_buffer buffer;
    beast::error_code ec = read_frame(buffer);
    // Any end but our own time limit means the server closed or dropped the connection.
    if (ec) return ec != boost::asio::error::timed_out;
  }
}

}  // namespace nookling::relay
