#include "relay/server/connection.h"

#include <algorithm>

#include "relay/core/error_codes.h"
#include "relay/storage/group_commit.h"
#include "relay/server/login.h"
#include "relay/server/presence.h"
#include "relay/core/relay_log.h"
#include "relay/core/request_rules.h"
#include "relay/core/requests.h"
#include "relay/core/session_state.h"

namespace nookling::relay {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using nlohmann::json;

namespace {

// The rid to answer a frame with, whatever went wrong with it.
std::string rid_of(const std::string& text, bool is_text) {
  auto message = is_text ? parse_frame(text) : std::nullopt;
  return message ? answer_rid(*message) : std::string();
}

std::string peer_address(const boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ec;
  auto endpoint = socket.remote_endpoint(ec);
  return ec ? std::string("?") : endpoint.address().to_string();
}

}  // namespace

Connection::Connection(boost::asio::ip::tcp::socket socket, Relay& relay, const ConnectionLimits& limits,
                       std::shared_ptr<OutboxMeter> meter)
    : ws_(std::move(socket)),
      deadline_(ws_.get_executor()),
      relay_(relay),
      limits_(limits),
      meter_(std::move(meter)),
      rate_(limits.frames_per_second, limits.frame_burst),
      address_(peer_address(beast::get_lowest_layer(ws_).socket())) {}

Connection::~Connection() { meter_->queued_bytes -= outbox_bytes_; }

void Connection::start() {
  beast::get_lowest_layer(ws_).expires_after(limits_.upgrade_time);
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
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(limits_.max_frame);
  ws_.async_accept(upgrade_, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
}

void Connection::on_accept(beast::error_code ec) {
  if (ec) return end();
  count_control_frames();
  nonce_ = make_nonce();
  answer(frame_text(challenge_message(nonce_)));
  deadline_.expires_after(limits_.login_time);
  deadline_.async_wait([weak = weak_from_this()](beast::error_code ec) {
    auto self = weak.lock();
    if (!ec && self && self->device_.empty()) self->close_after_flush(websocket::close_code::policy_error);
  });
  read();
}

void Connection::count_control_frames() {
  // Beast answers a ping with a pong as it reads, below the requests: without this count they
  // would be the one kind of frame answered without limit.
  ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close || aborted_ || rate_.take()) return;
    aborted_ = true;
    // Not from within the read that calls this: the socket is closed once it has returned.
    boost::asio::post(ws_.get_executor(), [self = shared_from_this()] {
      log_line("closing a connection that floods pings, device=" + self->device_);
      self->abort();
    });
  });
}

void Connection::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void Connection::on_read(beast::error_code ec) {
  if (ec) return end();
  std::string text = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  if (!closing_) {
    // Whatever goes wrong with one frame stays with that frame: the server carries on.
    try {
      if (device_.empty())
        log_in(text, ws_.got_text());
      else
        on_frame(text, ws_.got_text());
    } catch (const std::exception& e) {
      log_line(std::string("failure while handling a frame: ") + e.what());
      answer(frame_text(refusal_message(rid_of(text, ws_.got_text()), codes::kCapacity, "", device_)));
    }
  }
  read();
}

void Connection::on_frame(const std::string& text, bool is_text) {
  // The request joins the turn's batch: its result, and whatever it pushes, leave once the
  // batch has committed. Its part is undone unless it succeeds, however it ends.
  GroupCommit* batch = relay_.commits;
  auto part = batch ? batch->begin_request(weak_from_this(), device_) : GroupCommit::RequestPart();
  LoopBudget::Scope charged(relay_.budget, device_);
  json reply;
  std::string op;
  try {
    reply = reply_to(text, is_text, op);
  } catch (const std::exception& e) {
    log_line(std::string("failure while handling a frame: ") + e.what());
    reply = refusal_message(rid_of(text, is_text), codes::kCapacity, op, device_);
  }
  if (!reply.value("ok", false)) part.undo();
  std::string rid = reply.value("rid", "");
  answer(frame_text(reply));
  part.end(std::move(rid), std::move(op));
}

json Connection::reply_to(const std::string& text, bool is_text, std::string& op) {
  // Every frame counts, whatever its kind, so no kind of frame gets answered without limit.
  // So does the loop's time: a device that has used more than its share lately waits.
  if (!rate_.take() || relay_.budget.over(device_, std::chrono::steady_clock::now())) {
    return refusal_message(rid_of(text, is_text), codes::kRateLimit, "", device_);
  }
  if (!is_text) return refusal_message("", codes::kInvalid, "binary", device_);
  auto message = parse_frame(text);
  if (!message) return refusal_message("", codes::kInvalid, "", device_);
  if (auto named = message->find("op"); named != message->end() && named->is_string())
    op = named->get<std::string>().substr(0, kOpNameMax);
  return handle_request(relay_, Caller{device_, address_}, *message);
}

void Connection::log_in(const std::string& text, bool is_text) {
  // A login is no request of a batch: what is pending goes out first, and the login's own
  // reads and writes stand alone.
  if (relay_.commits) relay_.commits->settle();
  auto started = std::chrono::steady_clock::now();
  double cpu_started = LoopBudget::thread_seconds();
  if (!relay_.logins.admit_address(address_, started)) return refuse_login(codes::kRateLimit, "auth");
  auto message = is_text ? parse_frame(text) : std::nullopt;
  auto grant = message ? verify_login(relay_.storage, nonce_, *message)
                       : Expected<LoginGrant>(fail(std::string(codes::kInvalid)));
  if (!grant) return refuse_login(grant.error(), is_text ? "auth" : "binary");
  // A login costs its device: the check, and the state and mailbox it is sent.
  LoopBudget::Scope charged(relay_.budget, grant.value().device, cpu_started);
  if (!relay_.logins.admit_device(grant.value().device, started) || relay_.budget.over(grant.value().device, started))
    return refuse_login(codes::kRateLimit, "auth");
  deadline_.cancel();
  device_ = grant.value().device;
  if (auto previous = relay_.sessions.attach(device_, shared_from_this(), grant.value().receive)) previous->dismiss();
  log_line("login device=" + device_);
  answer(frame_text(json{{"type", "result"}, {"rid", "auth"}, {"ok", true}}));
  welcome(relay_, device_);
}

void Connection::refuse_login(std::string_view code, std::string_view op) {
  answer(frame_text(refusal_message("auth", code, op, "")));
  close_after_flush(websocket::close_code::policy_error);
}

void Connection::refresh(std::string_view kind, const std::string& cause) {
  if (ended_ || closing_) return;
  ++meter_->whole_messages_asked;
  auto& causes = causes_[std::string(kind)];
  if (!cause.empty() && std::find(causes.begin(), causes.end(), cause) == causes.end()) causes.push_back(cause);
  deliver({}, kind);
}

void Connection::deliver(std::string text, std::string_view replaces) {
  if (ended_ || closing_) return;
  if (relay_.commits && relay_.commits->holding()) return relay_.commits->hold(weak_from_this(), std::move(text), replaces);
  if (!replaces.empty()) {
    // The frame being written stays; a waiting one of the same kind is now out of date.
    auto waiting = outbox_.begin() + (writing_ ? 1 : 0);
    auto stale = std::find_if(waiting, outbox_.end(), [&](const Outgoing& o) { return o.kind == replaces; });
    if (stale != outbox_.end()) {
      count_bytes(0, stale->text.size());
      outbox_.erase(stale);
    }
  }
  if (outbox_.size() >= limits_.outbox_messages || outbox_bytes_ + text.size() > limits_.outbox_bytes) {
    log_line("dropping a connection that stopped reading, device=" + device_);
    closing_ = true;
    discard_waiting();
    abort();
    return;
  }
  count_bytes(text.size(), 0);
  outbox_.push_back({std::move(text), std::string(replaces)});
  write_next();
}

void Connection::count_bytes(std::size_t added, std::size_t removed) {
  outbox_bytes_ = outbox_bytes_ + added - removed;
  meter_->queued_bytes = meter_->queued_bytes + added - removed;
  meter_->peak_outbox_bytes = std::max(meter_->peak_outbox_bytes, outbox_bytes_);
}

void Connection::discard_waiting() {
  // The frame being written must outlive its write, which refers to it.
  std::size_t keep = writing_ && !outbox_.empty() ? 1 : 0;
  std::size_t removed = 0;
  for (std::size_t i = keep; i < outbox_.size(); ++i) removed += outbox_[i].text.size();
  outbox_.resize(keep);
  count_bytes(0, removed);
}

void Connection::write_next() {
  if (writing_ || ended_) return;
  if (outbox_.empty()) {
    if (closing_) {
      writing_ = true;  // the close frame is the last write
      ws_.async_close(close_code_, [self = shared_from_this()](beast::error_code) {});
    }
    return;
  }
  if (!build_front()) {
    if (outbox_.empty()) write_next();  // nothing left to write: the close, when due, goes now
    return;
  }
  writing_ = true;
  ws_.text(true);
  ws_.async_write(boost::asio::buffer(outbox_.front().text), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->writing_ = false;
    self->count_bytes(0, self->outbox_.front().text.size());
    self->outbox_.pop_front();
    if (ec) return self->end();
    self->write_next();
  });
}

bool Connection::build_front() {
  while (!outbox_.empty() && outbox_.front().text.empty() && !outbox_.front().kind.empty()) {
    std::string kind = outbox_.front().kind;
    if (relay_.commits && relay_.commits->holding()) {
      // Built from what is committed only: it waits for the open batch, and comes back after it.
      outbox_.pop_front();
      relay_.commits->hold(weak_from_this(), {}, kind);
      return false;
    }
    double started = LoopBudget::thread_seconds();
    std::string text;
    try {
      text = whole_message(relay_, device_, kind);
    } catch (const std::exception& e) {
      // Nothing of it is sent; the next change marks it out of date again.
      log_line("failure while building " + kind + " for device=" + device_ + ": " + e.what());
    }
    double spent = LoopBudget::thread_seconds() - started;
    ++meter_->whole_messages_built;
    auto causes = std::move(causes_[kind]);
    causes_.erase(kind);
    auto now = std::chrono::steady_clock::now();
    for (const auto& cause : causes) relay_.budget.charge(cause, spent / causes.size(), now);
    if (!text.empty()) {
      count_bytes(text.size(), 0);
      outbox_.front().text = std::move(text);
      return true;
    }
    outbox_.pop_front();  // nothing to send any more
  }
  return !outbox_.empty();
}

void Connection::close_after_flush(websocket::close_code code) {
  if (closing_ || ended_) return;
  closing_ = true;
  close_code_ = code;
  // A client that does not take its last frames and answer the close soon is cut off, so a
  // connection the server is done with holds nothing for long.
  deadline_.expires_after(limits_.close_grace);
  deadline_.async_wait([weak = weak_from_this()](beast::error_code ec) {
    if (auto self = weak.lock(); self && !ec) self->abort();
  });
  write_next();
}

void Connection::dismiss() { close_after_flush(websocket::close_code::policy_error); }

void Connection::shut_down() {
  if (!ws_.is_open()) return abort();
  close_after_flush(websocket::close_code::going_away);
}

void Connection::abort() {
  aborted_ = true;
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

void Connection::end() {
  if (ended_) return;
  ended_ = true;
  discard_waiting();
  deadline_.cancel();
  if (!device_.empty() && relay_.sessions.detach(device_, this)) {
    log_line("logout device=" + device_);
    farewell(relay_, device_);
  }
}

}  // namespace nookling::relay
