#pragma once
// A websocket service on 127.0.0.1 for transport tests: each accepted connection runs the
// test's script on a thread of its own with blocking calls.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace nookling::testing {

// A one-way gate: wait() blocks until open().
class Gate {
 public:
  void open();
  void wait();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class TestPeer {
 public:
  explicit TestPeer(boost::asio::ip::tcp::socket socket);

  void accept();          // the websocket upgrade
  void refuse_upgrade();  // answers the upgrade request with 403
  void drop();            // closes the TCP connection at once
  void hold();            // waits until the client goes away, answering nothing

  void send_text(const std::string& text);
  void send_binary(const std::string& bytes);
  void send_ping(const std::string& payload);
  void send_close(const std::string& reason);
  void send_challenge(const std::string& nonce);

  struct Frame {
    enum Kind { Text, Binary, Closed, Failed } kind = Failed;
    std::string data;
  };
  Frame read();  // the next data message; pongs met meanwhile land in pongs()
  // The login message: the first text, parsed; its raw text in `raw`.
  nlohmann::json read_login(std::string* raw = nullptr);
  std::vector<std::string> pongs() const;

  // From another thread: unblocks whatever a running script waits for.
  void shutdown();
  void mark_finished() { finished_ = true; }

 private:
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  const int descriptor_;  // read by shutdown(), which must not touch the socket object itself
  std::atomic<bool> finished_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> pongs_;
};

class TestRelay {
 public:
  using Script = std::function<void(TestPeer& peer, int index)>;
  explicit TestRelay(Script script);
  ~TestRelay();

  // The service address, as the settings hold it: "http://127.0.0.1:<port>".
  std::string server() const;
  // How many connections were accepted so far, and how many scripts have returned.
  int accepted() const;
  int finished() const { return finished_.load(); }

 private:
  void accept_loop();

  Script script_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread acceptor_thread_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<TestPeer>> peers_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  std::atomic<int> finished_{0};
};

// A port on 127.0.0.1 that nothing listens on. The socket stays bound (never listening) for the
// object's life, so a server of a test running at the same time cannot take the port meanwhile.
class ClosedPort {
 public:
  ClosedPort();
  unsigned short port() const;

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
};

}  // namespace nookling::testing
