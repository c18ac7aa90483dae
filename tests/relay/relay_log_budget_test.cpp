// The log's budget: bursts pass, a flood is cut to the steady rate, and what was left out is counted.
#include <gtest/gtest.h>

#include "relay/core/log_budget.h"
#include "relay/core/relay_log.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

TEST(LogBudget, AFloodIsCutToTheRateAndTheLeftOutLinesAreCounted) {
  const LogLimits limits{10, 50};
  auto start = std::chrono::steady_clock::now();
  LogBudget budget(limits, start);
  int written = 0;
  for (int i = 0; i < 10'000; ++i) written += budget.admit(start);
  EXPECT_EQ(written, 50);
  EXPECT_EQ(budget.take_left_out(), 10'000u - 50);
  EXPECT_EQ(budget.take_left_out(), 0u);
  // A second later, a second's worth more.
  for (int i = 0; i < 1'000; ++i) written += budget.admit(start + std::chrono::seconds(1));
  EXPECT_EQ(written, 60);
}

class RefusalFlood : public testing::RelayServerFixture {};

TEST_F(RefusalFlood, RefusalsAreLoggedWithinTheBudget) {
  auto device = provision("qa-a");
  auto client = log_in(device);
  const LogCounts before = log_counts();
  const int flood = static_cast<int>(LogLimits{}.burst) * 5;
  for (int i = 0; i < flood; ++i) ASSERT_TRUE(client->send_text("{not json"));
  for (int i = 0; i < flood; ++i) ASSERT_TRUE(client->expect("result"));
  const LogCounts after = log_counts();
  EXPECT_GT(after.left_out - before.left_out, 0u);
  EXPECT_LT(after.written - before.written, static_cast<std::uint64_t>(flood));
}

}  // namespace
}  // namespace nookling::relay
