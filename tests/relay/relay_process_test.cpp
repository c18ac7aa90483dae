// The nookling-relay program itself: one command starts it, a signal stops it cleanly.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "relay/client/relay_client.h"
#include "relay_fixture.h"
#include "relay_process.h"

namespace nookling::relay {
namespace {

using testing::RelayProcess;

TEST(RelayProgram, ServesUntilSignalledAndExitsCleanly) {
  std::string dir = testing::make_temp_dir() + "/data";  // a directory the program creates
  // Port 0 asks the system for a free port, so the number is only known once port() has read it
  // from standard error.
  RelayProcess relay({NOOKLING_RELAY_PROGRAM, "--data", dir, "--port", "0"});
  ASSERT_GT(relay.pid(), 0);
  int port = relay.port();
  ASSERT_GT(port, 0);

  auto client = RelayClient::connect("127.0.0.1", static_cast<unsigned short>(port));
  ASSERT_TRUE(client) << client.error();
  EXPECT_TRUE(client.value()->challenge());
  EXPECT_TRUE(std::filesystem::exists(dir + "/relay.sqlite3"));

  // Plain kill() rather than stop(): stop() would also reap the program, and the client has to see
  // its connection closed before that.
  kill(relay.pid(), SIGTERM);
  EXPECT_TRUE(client.value()->closed_by_server());
  EXPECT_EQ(relay.wait_exit(), 0);
  std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
}

TEST(RelayProgram, RefusesToStartWithoutADataDirectory) {
  RelayProcess relay({NOOKLING_RELAY_PROGRAM, "--port", "0"});
  ASSERT_GT(relay.pid(), 0);
  // A status of 1 is the program's own refusal; wait_exit() gives 128 or more for a signal and -1
  // for a timeout.
  EXPECT_EQ(relay.wait_exit(), 1);
}

}  // namespace
}  // namespace nookling::relay
