#pragma once
// An HTTPS update site on 127.0.0.1 (a free port) for the updater tests: each path answers as
// the test sets it; every request's path is recorded.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "tests/update/test_authority.h"

namespace nookling::testing {

struct SiteReply {
  unsigned status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool announce_length = true;  // false: no Content-Length, the body ends with the connection
  std::chrono::milliseconds stall{0};  // waited before anything is sent
};

class TestUpdateSite {
 public:
  explicit TestUpdateSite(const IssuedCertificate& certificate);
  ~TestUpdateSite();

  void route(const std::string& path, SiteReply reply);
  std::string host() const;  // "127.0.0.1:<port>"
  std::string origin() const { return "https://" + host(); }
  std::vector<std::string> requested() const;

 private:
  void accept_loop();
  void serve(boost::asio::ip::tcp::socket socket);

  boost::asio::io_context io_;
  boost::asio::ssl::context tls_;
  boost::asio::ip::tcp::acceptor acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_cv_;
  bool stopped_ = false;
  std::map<std::string, SiteReply> routes_;
  std::vector<std::string> requested_;
  std::vector<std::thread> connections_;
  std::thread acceptor_thread_;
};

}  // namespace nookling::testing
