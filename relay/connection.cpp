/*
 * Carries one client from the HTTP upgrade through the challenge and the login to its requests, as
 * a chain of asynchronous steps that each start the next. Pending reads and writes hold a shared
 * pointer to the connection, which keeps it alive until they finish. Outgoing text goes through
 * deliver() into outbox_, which write_next() empties one frame at a time. An empty device_ means
 * not logged in, and on_frame() routes by it; closing_ stops new text, and ended_ makes the final
 * clean-up run once.
 */
#include "relay/connection.h"

#include <boost/asio/post.hpp>

#include "relay/error_codes.h"
#include "relay/login.h"
#include "relay/presence.h"
#include "relay/relay_log.h"
#include "relay/requests.h"
#include "relay/server.h"

namespace nookling::relay {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using nlohmann::json;

namespace {
constexpr auto kUpgradeTimeLimit = std::chrono::seconds(10);
constexpr auto kLoginTimeLimit = std::chrono::seconds(15);
// A client that stops reading cannot make the server hold its messages without bound.
constexpr std::size_t kMaxOutbox = 1024;
}  // namespace

Connection::Connection(boost::asio::ip::tcp::socket socket, Relay& relay, const ServerOptions& options)
    : ws_(std::move(socket)),
      login_timer_(ws_.get_executor()),
      relay_(relay),
      max_frame_(options.max_frame),
      rate_(options.requests_per_second, options.request_burst) {}

void Connection::start() {
  beast::get_lowest_layer(ws_).expires_after(kUpgradeTimeLimit);
  http::async_read(ws_.next_layer(), buffer_, upgrade_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_http(ec); });
}

void Connection::on_http(beast::error_code ec) {
  if (ec) return end();
  if (!websocket::is_upgrade(upgrade_) || upgrade_.target() != "/ws") {
    auto response = std::make_shared<http::response<http::string_body>>(http::status::not_found, upgrade_.version());
    response->set(http::field::content_type, "text/plain");
    response->body() = "The relay speaks websocket on /ws.\n";
    response->keep_alive(false);
    response->prepare_payload();
    http::async_write(ws_.next_layer(), *response, [self = shared_from_this(), response](beast::error_code, std::size_t) {
      beast::error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
      self->end();
    });
    return;
  }
  // The websocket stream's own timeouts take over from here; left in force, the upgrade limit
  // would cut a working connection after 10 seconds.
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(max_frame_);
  ws_.async_accept(upgrade_, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
}

void Connection::on_accept(beast::error_code ec) {
  if (ec) return end();
  nonce_ = make_nonce();
  deliver(challenge_message(nonce_).dump());
  login_timer_.expires_after(kLoginTimeLimit);
  // A weak pointer, so that a waiting timer does not keep a finished connection alive. device_ is
  // checked too, since cancel() cannot recall a handler already queued when the login succeeds.
  login_timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
    auto self = weak.lock();
    if (!ec && self && self->device_.empty()) self->close_after_flush(websocket::close_code::policy_error);
  });
  read();
}

void Connection::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void Connection::on_read(beast::error_code ec) {
  if (ec) return end();
  std::string text = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  // Frames that arrive while closing are read and dropped; reading goes on so that the end of the
  // connection reaches end().
  if (!closing_) {
    // Whatever goes wrong with one frame stays with that frame: the server carries on.
    try {
      if (!ws_.got_text())
        deliver(refusal_message(device_.empty() ? "auth" : "", codes::kInvalid, "binary", device_).dump());
      else
        on_frame(text);
    } catch (const std::exception& e) {
      log_line(std::string("failure while handling a frame: ") + e.what());
      deliver(refusal_message("", codes::kCapacity, "", device_).dump());
    }
  }
  read();
}

void Connection::on_frame(const std::string& text) {
  if (device_.empty()) return log_in(text);
  if (!rate_.take()) {
    // A frame over the rate is still parsed, only to find its rid, so that the client can tell
    // which request was refused; the cut to 64 bytes bounds what is echoed.
    auto message = parse_frame(text);
    std::string rid;
    if (message && message->is_object() && message->contains("rid") && (*message)["rid"].is_string())
      rid = (*message)["rid"].get<std::string>().substr(0, 64);
    deliver(refusal_message(rid, codes::kRateLimit, "", device_).dump());
    return;
  }
  auto message = parse_frame(text);
  if (!message) return deliver(refusal_message("", codes::kInvalid, "", device_).dump());
  deliver(handle_request(relay_, device_, *message).dump());
}

void Connection::log_in(const std::string& text) {
  auto message = parse_frame(text);
  auto grant = message ? verify_login(relay_.storage, nonce_, *message)
                       : Expected<LoginGrant>(fail(std::string(codes::kInvalid)));
  if (!grant) {
    // Queued before the close, because deliver() drops text once closing_ is set.
    deliver(refusal_message("auth", grant.error(), "auth", "").dump());
    close_after_flush(websocket::close_code::policy_error);
    return;
  }
  login_timer_.cancel();
  device_ = grant.value().device;
  if (auto previous = relay_.sessions.attach(device_, shared_from_this(), grant.value().receive)) previous->dismiss();
  log_line("login device=" + device_);
  // Queued before welcome() runs, so the login's result precedes whatever that sends to this
  // connection.
  deliver(json{{"type", "result"}, {"rid", "auth"}, {"ok", true}}.dump());
  welcome(relay_, device_);
}

void Connection::deliver(std::string text) {
  if (ended_ || closing_) return;
  if (outbox_.size() >= kMaxOutbox) {
    log_line("dropping a connection that stopped reading, device=" + device_);
    closing_ = true;
    outbox_.clear();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    return;
  }
  outbox_.push_back(std::move(text));
  write_next();
}

void Connection::write_next() {
  // A write under way goes on to the rest by itself: with A, B and C delivered in a row, only A
  // starts a write here, and its handler pops A and starts B.
  if (writing_ || ended_) return;
  // The close waits for an empty outbox, so a refusal queued before close_after_flush() goes out
  // first.
  if (outbox_.empty()) {
    if (closing_) {
      writing_ = true;  // the close frame is the last write
      ws_.async_close(close_code_, [self = shared_from_this()](beast::error_code) {});
    }
    return;
  }
  writing_ = true;
  ws_.text(true);
  ws_.async_write(boost::asio::buffer(outbox_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->writing_ = false;
    if (ec) return self->end();
    self->outbox_.pop_front();
    self->write_next();
  });
}

void Connection::close_after_flush(websocket::close_code code) {
  if (closing_ || ended_) return;
  closing_ = true;
  close_code_ = code;
  // With nothing being written, no handler would come along to start the close, so it is started
  // here.
  write_next();
}

void Connection::dismiss() { close_after_flush(websocket::close_code::policy_error); }

void Connection::shut_down() {
  // Before the upgrade is done there is no websocket to send a close frame on, so the socket is
  // closed directly and the pending step fails into end().
  if (!ws_.is_open()) {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    return;
  }
  close_after_flush(websocket::close_code::going_away);
}

void Connection::abort() {
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

void Connection::end() {
  // A failed read and a failed write can both lead here; the second call does nothing.
  if (ended_) return;
  ended_ = true;
  outbox_.clear();
  login_timer_.cancel();
  // After a second login two connections can carry the same device_, so detach() is told which one
  // is ending; only a true answer brings the logout line and the farewell.
  if (!device_.empty() && relay_.sessions.detach(device_, this)) {
    log_line("logout device=" + device_);
    farewell(relay_, device_);
  }
}

}  // namespace nookling::relay
