// The relay killed outright in the middle of a burst of letters: once it starts again on its
// data, every letter it acknowledged as stored reaches the partner, and none arrives twice.
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <set>

#include "relay/core/random_ids.h"
#include "relay_fixture.h"
#include "relay_process.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::RelayProcess;

constexpr int kBurst = 150;  // within one mailbox (200 letters)

class RelayCrash : public testing::RelayServerFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    RelayServerFixture::SetUp();
    a_ = provision("qa-a");
    b_ = provision("qa-b");
    {
      auto a = log_in(a_);
      auto b = log_in(b_);
      pair(*a, *b);
    }
    // The pair is made; from here on the program serves the same data.
    server_->stop();
    thread_.join();
    server_.reset();
    admin_storage_.reset();
  }

  std::unique_ptr<RelayProcess> start_program() {
    auto program = std::make_unique<RelayProcess>(
        std::vector<std::string>{NOOKLING_RELAY_PROGRAM, "--data", data_dir_, "--port", "0", "--rate", "0"});
    port_ = program->port();
    EXPECT_GT(port_, 0);
    return program;
  }

  std::unique_ptr<RelayClient> log_in_to_program(const testing::Device& device, bool receive) {
    auto client = RelayClient::connect("127.0.0.1", static_cast<unsigned short>(port_));
    EXPECT_TRUE(client) << client.error();
    if (!client) return nullptr;
    auto result = client.value()->login(device.record, receive);
    EXPECT_TRUE(result && result.value().value("ok", false)) << (result ? result.value().dump() : result.error());
    return std::move(client).value();
  }

  testing::Device a_, b_;
  int port_ = -1;
};

TEST_P(RelayCrash, EveryLetterAcknowledgedAsStoredIsDeliveredOnceAfterARestart) {
  const int kill_after = GetParam();
  std::set<std::string> acknowledged;
  {
    auto program = start_program();
    auto sender = log_in_to_program(a_, true);
    ASSERT_TRUE(sender);
    // The whole burst goes out before any answer is read, so the relay is busy storing when it dies.
    for (int i = 0; i < kBurst; ++i) {
      std::string id = random_uuid();
      ASSERT_TRUE(sender->send({{"op", "action.send"}, {"rid", id}, {"id", id}, {"kind", "note"},
                                {"text", "第 " + std::to_string(i) + " 封"}}));
    }
    while (static_cast<int>(acknowledged.size()) < kill_after) {
      auto message = sender->receive();
      ASSERT_TRUE(message) << message.error();
      const json& m = message.value();
      if (m.value("type", "") != "result") continue;
      ASSERT_EQ(m.value("ok", false), true) << m.dump();
      if (m.value("phase", "") == "stored") acknowledged.insert(m.value("rid", ""));
    }
    EXPECT_EQ(program->stop(SIGKILL), 128 + SIGKILL);
  }

  auto program = start_program();
  auto partner = log_in_to_program(b_, true);
  ASSERT_TRUE(partner);
  auto sync = partner->expect("letters.sync");
  ASSERT_TRUE(sync) << sync.error();
  std::map<std::string, int> delivered;
  for (const auto& action : sync.value()["actions"]) delivered[action.value("id", "")] += 1;
  for (const auto& id : acknowledged) EXPECT_EQ(delivered[id], 1) << "letter " << id;
  for (const auto& [id, count] : delivered) EXPECT_EQ(count, 1) << "letter " << id;
  EXPECT_LE(delivered.size(), static_cast<std::size_t>(kBurst));
}

// Killed at the first acknowledgement, in the middle, and near the end of the burst.
INSTANTIATE_TEST_SUITE_P(KilledAfter, RelayCrash, ::testing::Values(1, 60, 140));

}  // namespace
}  // namespace nookling::relay
