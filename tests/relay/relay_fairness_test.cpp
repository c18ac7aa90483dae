// Fairness by cost: what one device may take of the event loop: its share of the thread, its
// logins, its frames of every kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/core/login_limits.h"
#include "relay/core/loop_budget.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using Time = LoopBudget::Time;
using std::chrono::milliseconds;

const Time kStart{};

Time at(double seconds) { return kStart + std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(seconds)); }

TEST(LoopBudget, ChargesDrainAtTheSharesPaceAndOnlyTheDeviceOverItsShareIsRefused) {
  const LoopShare tenth_over_four_seconds{0.1, milliseconds(4000)};  // 0.4 s in a burst, a tenth steadily
  struct Charge {
    double at, seconds;
  };
  struct Case {
    const char* name;
    LoopShare share;
    std::vector<Charge> charges;  // all to "a"
    double asked_at;
    bool over;
  };
  const Case cases[] = {
      {"a small charge is within", tenth_over_four_seconds, {{0, 0.1}}, 0, false},
      {"the whole window's share is still within", tenth_over_four_seconds, {{0, 0.4}}, 0, false},
      {"more than the window's share is over", tenth_over_four_seconds, {{0, 0.5}}, 0, true},
      {"it drains at the share's pace", tenth_over_four_seconds, {{0, 0.5}}, 1.5, false},
      {"steady use at the share stays within",
       tenth_over_four_seconds,
       {{0, 0.1}, {1, 0.1}, {2, 0.1}, {3, 0.1}, {4, 0.1}, {5, 0.1}, {6, 0.1}, {7, 0.1}},
       7,
       false},
      {"steady use at twice the share goes over",
       tenth_over_four_seconds,
       {{0, 0.2}, {1, 0.2}, {2, 0.2}, {3, 0.2}, {4, 0.2}, {5, 0.2}, {6, 0.2}, {7, 0.2}},
       7,
       true},
      {"many small charges add up", tenth_over_four_seconds, std::vector<Charge>(50, {0, 0.01}), 0, true},
      {"a share of 0 lifts the budget", {0, milliseconds(4000)}, {{0, 100}}, 0, false},
  };
  for (const auto& c : cases) {
    LoopBudget budget(c.share);
    for (const auto& charge : c.charges) budget.charge("a", charge.seconds, at(charge.at));
    EXPECT_EQ(budget.over("a", at(c.asked_at)), c.over) << c.name;
    EXPECT_FALSE(budget.over("b", at(c.asked_at))) << c.name << ": another device pays nothing for it";
  }
}

TEST(LoopBudget, AScopeChargesItsDeviceItsTimeLessWhatWasChargedToOthersWithinIt) {
  LoopBudget budget({0.1, milliseconds(4000)});
  const double start = LoopBudget::thread_seconds() - 1.0;  // as if the request had run a second
  {
    LoopBudget::Scope scope(budget, "a", start);
    EXPECT_EQ(budget.current(), "a");
    {
      LoopBudget::Scope inner(budget, "b", LoopBudget::thread_seconds());
      EXPECT_EQ(budget.current(), "b");
    }
    EXPECT_EQ(budget.current(), "a");  // a build it brought about, charged to whom caused it:
    budget.charge("c", 0.25, std::chrono::steady_clock::now());
  }
  EXPECT_EQ(budget.current(), "");
  auto now = std::chrono::steady_clock::now();
  EXPECT_NEAR(budget.account("a", now), 0.75, 0.05);
  EXPECT_NEAR(budget.account("c", now), 0.25, 0.01);
  EXPECT_LT(budget.account("b", now), 0.05);
}

TEST(LoopBudget, DrainedAccountsAreForgotten) {
  LoopBudget budget({0.1, milliseconds(4000)});
  for (int i = 0; i < 1500; ++i) budget.charge("early" + std::to_string(i), 0.01, at(0));
  // A minute on, every early account has drained; the next pruning forgets them.
  for (int i = 0; i < 600; ++i) budget.charge("late" + std::to_string(i), 0.01, at(60));
  EXPECT_EQ(budget.accounts(), 600u);
  EXPECT_GT(budget.account("late0", at(60)), 0);
}

TEST(LoginLimits, EachDeviceAndEachAddressHasItsOwnBucket) {
  ConnectionLimits limits;
  limits.logins_per_device_per_second = 0.5;
  limits.login_device_burst = 2;
  limits.logins_per_address_per_second = 1;
  limits.login_address_burst = 3;
  struct Step {
    double at;
    const char* address;
    const char* device;
    bool address_admitted, device_admitted;
  };
  const Step steps[] = {
      {0, "10.0.0.1", "a", true, true},    {0, "10.0.0.1", "a", true, true},
      {0, "10.0.0.1", "a", true, false},   // the device's burst is used up
      {0, "10.0.0.1", "b", false, true},   // so is the address's; another device does not help
      {0, "10.0.0.2", "c", true, true},    // another address has its own
      {2, "10.0.0.1", "a", true, true},    // two seconds later: one more login each
      {2, "10.0.0.1", "a", true, false},
  };
  LoginLimits logins(limits);
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.address) + " " + step.device + " at " + std::to_string(step.at));
    EXPECT_EQ(logins.admit_address(step.address, at(step.at)), step.address_admitted);
    EXPECT_EQ(logins.admit_device(step.device, at(step.at)), step.device_admitted);
  }
}

TEST(LoginLimits, ARateOfZeroLiftsTheLimitAndFullBucketsAreForgotten) {
  ConnectionLimits lifted;
  lifted.logins_per_device_per_second = 0;
  LoginLimits logins(lifted);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(logins.admit_device("a", at(0)));

  KeyedRateLimit keyed(1, 2);
  for (int i = 0; i < 1500; ++i) keyed.take("early" + std::to_string(i), at(0));
  // Ten seconds on, every early bucket is full again; the next pruning forgets them.
  for (int i = 0; i < 600; ++i) keyed.take("late" + std::to_string(i), at(10));
  EXPECT_EQ(keyed.size(), 600u);
}

// Pings count as frames: within the rate they are answered; a flood of them closes the connection.
class PingLimit : public testing::RelayServerFixture {
 protected:
  void SetUp() override {
    rate_ = 5;  // bursts of 10
    RelayServerFixture::SetUp();
  }
};

TEST_F(PingLimit, PingsWithinTheRateAreAnsweredAndAFloodClosesTheConnection) {
  struct Case {
    const char* profile;
    int pings;
    bool closed;
  };
  for (const Case& c : {Case{"few", 4, false}, Case{"flood", 500, true}}) {
    SCOPED_TRACE(c.profile);
    auto client = log_in(provision(c.profile));
    for (int i = 0; i < c.pings; ++i)
      if (!client->ping()) break;  // the relay has closed it already
    if (c.closed) {
      EXPECT_TRUE(client->closed_by_server());
    } else {
      auto answer = client->request({{"op", "place.refresh"}});
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_NE(answer.value().value("error", ""), "RATE_LIMIT") << answer.value().dump();
    }
  }
}

// Logins are counted per device and per address.
class LoginRate : public testing::RelayServerFixture {
 protected:
  void configure(ServerOptions& options) override {
    options.connection.logins_per_device_per_second = 0.001;
    options.connection.login_device_burst = 2;
    options.connection.logins_per_address_per_second = 0.001;
    options.connection.login_address_burst = 4;
  }
  std::string login_error(const testing::Device& device) {
    auto client = connect();
    auto result = client->login(device.record);
    if (!result) return result.error();
    std::string error = result.value().value("error", "");
    if (!error.empty()) {
      EXPECT_TRUE(client->closed_by_server()) << error;
    }
    return error;
  }
};

TEST_F(LoginRate, ADeviceOrAnAddressLoggingInTooOftenIsAnsweredRateLimit) {
  auto a = provision("often"), b = provision("other");
  struct Step {
    const testing::Device& device;
    const char* error;
  };
  const Step steps[] = {
      {a, ""}, {a, ""}, {a, "RATE_LIMIT"},  // the device's two
      {b, ""},                              // the address's fourth
      {b, "RATE_LIMIT"},                    // beyond the address's four
  };
  int n = 0;
  for (const auto& step : steps) EXPECT_EQ(login_error(step.device), step.error) << "login " << ++n;
}

// A device over its share of the loop is answered RATE_LIMIT, at login and for its requests.
class NoLoopShare : public testing::RelayServerFixture {
 protected:
  void configure(ServerOptions& options) override {
    options.connection.device_loop_budget = {1e-9, milliseconds(1)};  // any work at all is over it
  }
};

TEST_F(NoLoopShare, ADeviceOverItsShareIsAnsweredRateLimitWithItsRid) {
  auto device = provision("busy");
  auto client = connect();
  auto first = client->login(device.record);
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first.value().value("ok", false), true);  // the first login's cost comes after its check
  for (const char* op : {"place.refresh", "status.set"}) {
    auto answer = client->request({{"op", op}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value().value("error", ""), "RATE_LIMIT") << op;
    EXPECT_TRUE(answer.value().contains("rid")) << op;
  }
  auto again = connect();
  auto second = again->login(device.record);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second.value().value("error", ""), "RATE_LIMIT");
}

}  // namespace
}  // namespace nookling::relay
