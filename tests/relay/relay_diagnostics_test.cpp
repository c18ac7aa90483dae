// Problem reports and usage statistics over the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>
#include <vector>

#include "relay/core/random_ids.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using Diagnostics = testing::RelayServerFixture;

// Sends problem reports and usage records to a running relay through logged-in clients, then
// compares what the relay answered with what it stored. Tickets go two ways: report() returns the
// one in the answer, while tickets_of() reads the problem_reports table directly through the
// fixture's second storage handle. The bounds tests match the two lists in order, so both which
// reports survive and their sequence are checked.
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
    // A fresh id for each pass keeps the second record from being a repeat of the first.
    record["id"] = random_uuid();
    EXPECT_EQ(client->request(record).value()["ok"], true);
  }
}

// Reports are kept per device up to a number and for a time; the sweep takes the rest.
class ReportBounds : public testing::RelayServerFixture {
 protected:
  // The limits have to be set in the constructor, because the fixture's SetUp copies limits_ into
  // the server options before the server is created.
  ReportBounds() {
    limits_.reports_per_device = 3;
    limits_.report_ttl_ms = 60'000;
  }
  std::vector<std::string> tickets_of(const std::string& device) {
    // rowid breaks ties between reports stored with the same time, so the result can be compared
    // with the order of sending.
    auto s = admin_storage_->database().prepare("SELECT ticket FROM problem_reports WHERE device = ? ORDER BY at, rowid");
    s.bind(1, device);
    std::vector<std::string> tickets;
    while (s.step()) tickets.push_back(s.text(0));
    return tickets;
  }
  std::string report(RelayClient& client) {
    auto answer = client.request({{"op", "diagnostic.report"}, {"category", "other"}});
    EXPECT_TRUE(answer && answer.value()["ok"] == true);
    // A failed request is recorded as a test failure and gives an empty ticket, so the caller
    // carries on.
    return answer ? answer.value().value("ticket", "") : "";
  }
};

TEST_F(ReportBounds, EachDeviceKeepsItsLatestReports) {
  auto a_device = provision("qa-a"), b_device = provision("qa-b");
  auto a = log_in(a_device), b = log_in(b_device);
  const std::string b_ticket = report(*b);
  struct Case {
    int sent;  // reports A has sent so far
    std::size_t kept;
  };
  std::vector<std::string> sent;
  // The cases build on each other: sent is kept between them, so the passes send 1, 2, 1 and 6
  // more reports.
  for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{4, 3}, Case{10, 3}}) {
    while (static_cast<int>(sent.size()) < c.sent) sent.push_back(report(*a));
    auto kept = tickets_of(a_device.id);
    ASSERT_EQ(kept.size(), c.kept) << c.sent;
    // The kept ones must be the tail of what was sent: after 4 reports with 3 kept, that is
    // sent[1] to sent[3].
    EXPECT_EQ(kept, std::vector<std::string>(sent.end() - static_cast<std::ptrdiff_t>(c.kept), sent.end())) << c.sent;
  }
  EXPECT_EQ(tickets_of(b_device.id), std::vector<std::string>{b_ticket});  // another device's stay
}

TEST_F(ReportBounds, TheSweepRemovesReportsPastTheirTime) {
  auto device = provision("qa-a");
  auto client = log_in(device);
  const std::string old_ticket = report(*client);
  shift_clock(40'000);
  const std::string recent_ticket = report(*client);
  shift_clock(30'000);  // the first is now 70 s old, the second 30 s
  std::vector<std::string> left;
  // The sweep runs on the server's thread in its own time, so this polls for up to 300 x 20 ms,
  // about 6 s. If both reports went, the loop also ends and the comparison below fails.
  for (int i = 0; i < 300; ++i) {
    left = tickets_of(device.id);
    if (left.size() < 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(left, std::vector<std::string>{recent_ticket});
}

}  // namespace
}  // namespace nookling::relay
