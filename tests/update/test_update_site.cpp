/*
 * Answers HTTPS requests on a loopback port, one request to a connection. One thread accepts, and
 * each connection gets a thread of its own that runs serve(). Routes, recorded paths, the thread
 * list and the stop flag are shared under mutex_. The destructor sets the flag, wakes stalled
 * replies and ends the accept loop before it joins the connections.
 */
#include "tests/update/test_update_site.h"

#include <sys/socket.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace nookling::testing {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

// Port 0 lets the system choose. The acceptor listens once constructed, so clients can connect
// before the thread reaches accept().
TestUpdateSite::TestUpdateSite(const IssuedCertificate& certificate)
    : tls_(net::ssl::context::tls_server), acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
  tls_.use_certificate_chain(net::buffer(certificate.certificate_pem));
  tls_.use_private_key(net::buffer(certificate.key_pem), net::ssl::context::pem);
  acceptor_thread_ = std::thread([this] { accept_loop(); });
}

TestUpdateSite::~TestUpdateSite() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopped_cv_.notify_all();
  ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
  // Joined first: after it nothing adds to connections_, which can then be walked without the
  // lock. The lock must be free here, as both kinds of thread take it.
  acceptor_thread_.join();
  for (auto& connection : connections_) connection.join();
}

void TestUpdateSite::route(const std::string& path, SiteReply reply) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(reply);
}

std::string TestUpdateSite::host() const { return "127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }

std::vector<std::string> TestUpdateSite::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void TestUpdateSite::accept_loop() {
  while (true) {
    boost::system::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    // Taken only after accept() returns, or a waiting accept would block route() and requested().
    std::lock_guard lock(mutex_);
    if (ec || stopped_) return;
    connections_.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
  }
}

void TestUpdateSite::serve(tcp::socket socket) {
  boost::system::error_code ec;
  net::ssl::stream<tcp::socket> stream(std::move(socket), tls_);
  stream.handshake(net::ssl::stream_base::server, ec);
  if (ec) return;
  boost::beast::flat_buffer buffer;
  http::request<http::empty_body> request;
  http::read(stream, buffer, request, ec);
  if (ec) return;
  SiteReply reply{404, "not here", {}, true, {}};
  {
    std::unique_lock lock(mutex_);
    const std::string path(request.target());
    requested_.push_back(path);
    if (auto found = routes_.find(path); found != routes_.end()) reply = found->second;
    // Waiting releases the mutex, so other connections go on during a stall. A stop ends the wait
    // early and drops the connection unanswered.
    if (stopped_cv_.wait_for(lock, reply.stall, [this] { return stopped_; })) return;
  }
  // Written by hand so that a route can leave out Content-Length or send one that contradicts the
  // body.
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Whatever\r\nConnection: close\r\n";
  if (reply.announce_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  net::write(stream, net::buffer(head), ec);
  if (!ec) net::write(stream, net::buffer(reply.body), ec);
  if (!ec) stream.shutdown(ec);
}

}  // namespace nookling::testing
