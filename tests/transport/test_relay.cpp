#include "tests/transport/test_relay.h"

#include <sys/socket.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace nookling::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

void Gate::open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  opened_.notify_all();
}

void Gate::wait() {
  std::unique_lock lock(mutex_);
  // The predicate lets a wait() that comes after open() return at once and ignores spurious
  // wakeups. Since open_ is never reset, later waits pass too.
  opened_.wait(lock, [&] { return open_; });
}

TestPeer::TestPeer(tcp::socket socket) : ws_(std::move(socket)), descriptor_(ws_.next_layer().native_handle()) {
  ws_.read_message_max(64 * 1024 * 1024);
  ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
    if (kind != websocket::frame_type::pong) return;
    std::lock_guard lock(mutex_);
    pongs_.emplace_back(payload.data(), payload.size());
  });
}

void TestPeer::accept() { ws_.accept(); }

void TestPeer::refuse_upgrade() {
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  http::read(ws_.next_layer(), buffer, request);
  http::response<http::string_body> response{http::status::forbidden, request.version()};
  response.body() = "no";
  response.prepare_payload();
  http::write(ws_.next_layer(), response);
  drop();
}

void TestPeer::drop() {
  // Only shut down: the descriptor stays ours until the peer goes, so shutdown() from the
  // relay's destructor can never hit a reused one.
  boost::system::error_code ignored;
  ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
}

// Reads the raw TCP stream below the websocket layer, so Beast sees no ping or close frame to
// reply to. End of stream sets ec and ends the loop, as does shutdown() from another thread.
void TestPeer::hold() {
  char byte;
  boost::system::error_code ec;
  while (!ec) ws_.next_layer().read_some(net::buffer(&byte, 1), ec);
}

void TestPeer::send_text(const std::string& text) {
  ws_.text(true);
  boost::system::error_code ignored;
  ws_.write(net::buffer(text), ignored);
}

void TestPeer::send_binary(const std::string& bytes) {
  ws_.binary(true);
  boost::system::error_code ignored;
  ws_.write(net::buffer(bytes), ignored);
}

void TestPeer::send_ping(const std::string& payload) {
  boost::system::error_code ignored;
  ws_.ping(websocket::ping_data(payload.c_str()), ignored);
}

void TestPeer::send_close(const std::string& reason) {
  // A close frame written by hand, so that no reason (and no code) can be sent too.
  boost::system::error_code ignored;
  if (reason.empty()) {
    // 0x88 is a final frame with the close opcode; 0x00 means unmasked with no payload.
    const unsigned char frame[] = {0x88, 0x00};
    net::write(ws_.next_layer(), net::buffer(frame), ignored);
  } else {
    ws_.close(websocket::close_reason(websocket::close_code::normal, reason.c_str()), ignored);
  }
}

void TestPeer::send_challenge(const std::string& nonce) {
  send_text(nlohmann::json{{"type", "auth.challenge"}, {"nonce", nonce}}.dump());
}

TestPeer::Frame TestPeer::read() {
  beast::flat_buffer buffer;
  boost::system::error_code ec;
  ws_.read(buffer, ec);
  // A clean close also arrives as an error code, so it has to be told apart before the general
  // failure.
  if (ec == websocket::error::closed) return {Frame::Closed, {}};
  if (ec) return {Frame::Failed, ec.message()};
  return {ws_.got_text() ? Frame::Text : Frame::Binary, beast::buffers_to_string(buffer.data())};
}

nlohmann::json TestPeer::read_login(std::string* raw) {
  Frame frame = read();
  if (raw) *raw = frame.data;
  if (frame.kind != Frame::Text) return nullptr;
  // With exceptions off, malformed text gives a discarded value instead of a throw that would end
  // the script.
  return nlohmann::json::parse(frame.data, nullptr, false);
}

std::vector<std::string> TestPeer::pongs() const {
  std::lock_guard lock(mutex_);
  return pongs_;
}

void TestPeer::shutdown() {
  if (!finished_) ::shutdown(descriptor_, SHUT_RDWR);
}

TestRelay::TestRelay(Script script)
    : script_(std::move(script)), acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
  acceptor_thread_ = std::thread([this] { accept_loop(); });
}

TestRelay::~TestRelay() {
  {
    // accept_loop() takes the same lock before adding a peer, so a connection is either in peers_
    // and shut down here, or finds stopping_ set and gets no script.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& peer : peers_) peer->shutdown();
  }
  ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
  // Once the acceptor has ended, threads_ can no longer grow, so the loop below needs no lock.
  // Holding mutex_ across this join could deadlock with accept_loop().
  acceptor_thread_.join();
  for (auto& thread : threads_) thread.join();
}

std::string TestRelay::server() const {
  return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
}

int TestRelay::accepted() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(peers_.size());
}

void TestRelay::accept_loop() {
  for (int index = 0;; ++index) {
    boost::system::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    std::lock_guard lock(mutex_);
    if (ec || stopping_) return;
    auto peer = std::make_shared<TestPeer>(std::move(socket));
    peers_.push_back(peer);
    threads_.emplace_back([this, peer, index] {
      try {
        script_(*peer, index);
      } catch (const std::exception&) {
        // A script cut short by the end of the test.
      }
      // Dropping comes before counting, so a test that sees finished() rise knows the connection
      // is already shut down.
      peer->drop();
      peer->mark_finished();
      ++finished_;
    });
  }
}

ClosedPort::ClosedPort() : socket_(io_) {
  socket_.open(tcp::v4());
  socket_.bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
}

unsigned short ClosedPort::port() const { return socket_.local_endpoint().port(); }

}  // namespace nookling::testing
