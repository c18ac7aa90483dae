// Problem reports and usage statistics over the wire.
#include <gtest/gtest.h>

#include <regex>

#include "relay/core/random_ids.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using Diagnostics = testing::RelayServerFixture;

TEST_F(Diagnostics, AProblemReportGetsItsOwnTicket) {
  auto client = log_in(provision("qa-a"));
  auto first = client->request({{"op", "diagnostic.report"}, {"category", "connection"}, {"traceId", random_uuid()}});
  auto second = client->request({{"op", "diagnostic.report"}, {"category", "other"}});
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first.value()["ok"], true) << first.value().dump();
  std::string ticket = first.value().value("ticket", "");
  EXPECT_TRUE(std::regex_match(ticket, std::regex("NK-[0-9]{8}"))) << ticket;
  EXPECT_NE(second.value().value("ticket", ""), ticket);
}

TEST_F(Diagnostics, StatisticsAreAcceptedWhateverTheSetting) {
  auto client = log_in(provision("qa-a"));
  json record = {{"op", "telemetry.record"}, {"event", "client.error"}, {"code", "CLIENT_ERROR"}};
  for (bool enabled : {false, true}) {
    ASSERT_EQ(client->request({{"op", "telemetry.preference"}, {"enabled", enabled}}).value()["ok"], true);
    record["id"] = random_uuid();
    EXPECT_EQ(client->request(record).value()["ok"], true);
  }
}

}  // namespace
}  // namespace nookling::relay
