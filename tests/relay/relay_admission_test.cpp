// Connections that have not logged in are few and short-lived, so idle ones cannot keep a
// real client out.
#include <gtest/gtest.h>

#include <boost/beast/websocket/stream.hpp>

#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;

class Admission : public testing::RelayServerFixture {
 protected:
  void configure(ServerOptions& options) override {
    options.connection.max_connections = 6;
    options.connection.max_waiting_for_login = 4;
  }
};

TEST_F(Admission, ANewConnectionPushesOutTheOldestIdleOneAndLogsIn) {
  auto device = provision("qa-a");
  std::vector<std::unique_ptr<RelayClient>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(connect());
    ASSERT_TRUE(idle.back()->challenge());
  }
  // All from the same address, as behind a reverse proxy.
  auto client = log_in(device);
  ASSERT_TRUE(client);
  EXPECT_TRUE(idle.front()->closed_by_server());
  auto answer = client->request({{"op", "dnd.set"}, {"value", true}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value()["ok"], true);
  EXPECT_LE(load().waiting_for_login, 4u);
}

TEST_F(Admission, LoggedInConnectionsAreNeverPushedOut) {
  std::vector<std::unique_ptr<RelayClient>> sessions;
  for (int i = 0; i < 6; ++i) sessions.push_back(log_in(provision("qa-" + std::to_string(i))));
  // Full with logged-in clients: a newcomer is refused and nobody is dropped.
  auto late = RelayClient::connect("127.0.0.1", server_->port());
  EXPECT_FALSE(late);
  for (auto& session : sessions) {
    auto answer = session->request({{"op", "dnd.set"}, {"value", true}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value()["ok"], true);
  }
}

class ShortLogin : public testing::RelayServerFixture {
 protected:
  void configure(ServerOptions& options) override {
    options.connection.login_time = std::chrono::milliseconds(100);
    options.connection.close_grace = std::chrono::milliseconds(100);
  }
};

TEST_F(ShortLogin, AConnectionThatNeverLogsInNorAnswersTheCloseIsCutOff) {
  // A raw websocket that never reads, so it never answers the server's close.
  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
  ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), server_->port()});
  ws.handshake("127.0.0.1", "/ws");
  ASSERT_EQ(load().waiting_for_login, 1u);
  // Well within the close handshake's own time-out of 30 seconds.
  for (int i = 0; i < 100 && load().connections > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(load().connections, 0u);
}

}  // namespace
}  // namespace nookling::relay
