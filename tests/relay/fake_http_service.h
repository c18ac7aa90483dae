#pragma once
// A stand-in for an outside HTTP service on a free loopback port: it records each request and
// answers with what the test queued (a status and a body), or holds the answer back until
// released, as a slow or stuck service would. With nothing queued it gives its fallback.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace nookling::relay::testing {

class FakeHttpService {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    bool hold = false;  // wait for release() before answering
  };

  struct Seen {
    std::string target;
    std::string authorization;
    nlohmann::json body;  // discarded when the body is not JSON
  };

  explicit FakeHttpService(Reply fallback)
      : fallback_(std::move(fallback)), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
  }

  ~FakeHttpService() {
    stopping_ = true;
    released_ = true;
    // Wake the blocking accept with a connection of our own.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket poke(io);
    boost::system::error_code ignored;
    poke.connect({boost::asio::ip::make_address("127.0.0.1"), port_}, ignored);
    thread_.join();
  }

  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void queue(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
  }
  void release() { released_ = true; }

  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Waits until the service has received `count` requests.
  bool wait_for_requests(std::size_t count) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (seen_.size() >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void serve() {
    namespace http = boost::beast::http;
    while (!stopping_) {
      boost::asio::ip::tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stopping_) return;
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request, ec);
      if (ec) continue;
      Reply reply = fallback_;
      {
        std::lock_guard lock(mutex_);
        seen_.push_back({std::string(request.target()), std::string(request[http::field::authorization]),
                         nlohmann::json::parse(request.body(), nullptr, false)});
        if (!replies_.empty()) {
          reply = std::move(replies_.front());
          replies_.pop_front();
        }
      }
      if (reply.hold) {
        while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!stopping_) released_ = false;
      }
      http::response<http::string_body> response{static_cast<http::status>(reply.status), 11};
      response.set(http::field::content_type, "application/json");
      response.body() = reply.body;
      response.prepare_payload();
      http::write(socket, response, ec);
    }
  }

  Reply fallback_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::deque<Reply> replies_;
  std::vector<Seen> seen_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> released_{false};
};

}  // namespace nookling::relay::testing
