// Malformed and misbehaving clients get clear refusals and cannot harm the server or others.
#include <gtest/gtest.h>

#include "relay/core/random_ids.h"
#include "relay/core/text_rules.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using Refusals = testing::RelayServerFixture;

// The ASSERT leaves only this helper, not the test that called it, so a caller that goes on to
// read the answer has to test it again.
void expect_refusal(const Expected<json>& answer, std::string_view code, std::string_view context) {
  ASSERT_TRUE(answer) << context << ": " << answer.error();
  EXPECT_EQ(answer.value()["type"], "result") << context;
  EXPECT_EQ(answer.value()["ok"], false) << context;
  // Reading through value() with a default turns an absent member into a failed comparison instead
  // of an exception that would hide the context.
  EXPECT_EQ(answer.value().value("error", ""), code) << context;
  EXPECT_TRUE(is_uuid(answer.value().value("traceId", ""))) << context;
}

// The character is four bytes in UTF-8 and two code units in UTF-16: emoji(241) is 482 units, and
// emoji(17) is 68 bytes.
std::string emoji(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xF0\x9F\x98\x80";
  return text;
}

TEST_F(Refusals, MalformedRequestsAreRefusedWithTheirRid) {
  auto device = provision("qa-a");
  auto client = log_in(device);
  const std::string id = random_uuid();
  // The one device here has no partner, so a request that gets past the checks of its form ends in
  // NOT_PAIRED. The code therefore tells how far each request came.
  const std::vector<std::pair<json, std::string_view>> cases = {
      {{{"op", "dnd.set"}, {"value", "yes"}}, "INVALID"},
      {{{"op", "dnd.set"}, {"value", true}, {"extra", 1}}, "INVALID"},
      {{{"op", "pair.request"}, {"code", "1234abcd"}}, "INVALID"},
      {{{"op", "action.send"}, {"id", id}, {"kind", "note"}, {"text", emoji(241)}}, "INVALID"},
      {{{"op", "action.send"}, {"id", id}, {"kind", "note"}, {"text", nullptr}}, "INVALID"},
      {{{"op", "profile.set"}, {"profile", json::object()}, {"duration", 30}}, "INVALID"},
      {{{"op", "auth"}}, "INVALID"},
      {{{"op", "no.such.op"}}, "INVALID"},
      {{{"op", "mini.close"}}, "UNSUPPORTED"},
      {{{"op", "garden.water"}, {"id", id}}, "UNSUPPORTED"},
      {{{"op", "pet.photo"}}, "NOT_PAIRED"},
      {{{"op", "game.create"}}, "NOT_PAIRED"},
      {{{"op", "diagnostic.report"}, {"category", "other"}, {"traceId", "not-a-uuid"}}, "INVALID"},
      {{{"op", 7}}, "INVALID"},
  };
  for (const auto& [request, code] : cases) {
    auto answer = client->request(request);
    expect_refusal(answer, code, request.dump());
    if (answer) {
      EXPECT_TRUE(answer.value()["rid"].is_string());
    }
  }
  // A note of 240 emoji is exactly 480 UTF-16 code units: well formed (refused only for want of a pair).
  expect_refusal(client->request({{"op", "action.send"}, {"id", id}, {"kind", "note"}, {"text", emoji(240)}}),
                 "NOT_PAIRED", "480 units");
}

TEST_F(Refusals, BrokenFramesAreRefusedAndTheConnectionCarriesOn) {
  auto device = provision("qa-a");
  auto client = log_in(device);
  ASSERT_TRUE(client->send_text("{not json"));
  expect_refusal(client->receive(), "INVALID", "not json");
  // The brackets balance, so this is well-formed JSON five thousand levels deep, unlike the frame
  // before it.
  ASSERT_TRUE(client->send_text(std::string(5000, '[') + std::string(5000, ']')));
  expect_refusal(client->receive(), "INVALID", "deep nesting");
  // As a text frame this payload would be a valid request, so the kind of frame alone earns the
  // refusal.
  ASSERT_TRUE(client->send_binary(R"({"op":"dnd.set","rid":"b","value":true})"));
  expect_refusal(client->receive(), "INVALID", "binary frame");
  // An ordinary request on the same connection shows that none of the three bad frames ended it.
  auto answer = client->request({{"op", "dnd.set"}, {"value", true}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer.value()["ok"], true);
}

TEST_F(Refusals, ABinaryFrameBeforeLoginEndsTheConnection) {
  auto client = connect();
  ASSERT_TRUE(client->challenge());
  ASSERT_TRUE(client->send_binary(R"({"op":"auth","rid":"auth"})"));
  // The refusal has to arrive before the connection closes. After login a binary frame gets the
  // same code but leaves the connection open.
  auto answer = client->receive();
  expect_refusal(answer, "INVALID", "binary login");
  if (answer) EXPECT_EQ(answer.value()["rid"], "auth");
  EXPECT_TRUE(client->closed_by_server());
}

TEST_F(Refusals, AnOversizedFrameEndsOnlyThatConnection) {
  auto a = provision("qa-a"), b = provision("qa-b");
  // The bystander is logged in before the oversized frame goes out, so an already open connection
  // is what has to survive it.
  auto bystander = log_in(b);
  auto offender = log_in(a);
  // The server may cut the connection while the frame is still being written, so the send
  // itself can fail; what matters is that the connection ends.
  (void)offender->send_text(std::string(300 * 1024, ' '));
  EXPECT_TRUE(offender->closed_by_server());
  auto answer = bystander->request({{"op", "dnd.set"}, {"value", true}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value()["ok"], true);
}

class RateLimited : public testing::RelayServerFixture {
 protected:
  // The rate is assigned before the base SetUp() runs, so that whatever it builds already finds
  // the low value.
  void SetUp() override {
    rate_ = 5;
    RelayServerFixture::SetUp();
  }
};

TEST_F(RateLimited, AFloodIsSlowedDownNotServed) {
  auto device = provision("qa-a");
  auto client = log_in(device);
  // All forty go out before any answer is read; waiting for each answer would give the allowance
  // time to refill.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(client->send({{"op", "dnd.set"}, {"rid", std::to_string(i)}, {"value", true}}));
  int limited = 0;
  for (int i = 0; i < 40; ++i) {
    auto answer = client->expect("result");
    ASSERT_TRUE(answer) << answer.error();
    // Refused and served requests are answered in the order they were sent, so the ids count up
    // without gaps.
    EXPECT_EQ(answer.value()["rid"], std::to_string(i));
    if (answer.value().value("error", "") == "RATE_LIMIT") ++limited;
  }
  // Both bounds matter: zero would mean no limit at all, and forty that even the burst was
  // refused.
  EXPECT_GT(limited, 0);
  EXPECT_LT(limited, 40);
}

TEST_F(RateLimited, BinaryFramesUseUpTheSameAllowance) {
  auto device = provision("qa-a");
  auto client = log_in(device);
  // The burst is twice the rate: forty frames in a row are far beyond it, whatever their kind.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(client->send_binary("x"));
  // This request is valid, so RATE_LIMIT can only come from the binary frames having spent the
  // allowance.
  auto answer = client->request({{"op", "dnd.set"}, {"value", true}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value().value("error", ""), "RATE_LIMIT");
}

// Request ids are echoed whole up to 64 bytes; a longer one is refused and echoed cut at a
// character boundary.
const std::vector<std::pair<std::string, std::string>>& rid_cases() {
  static const std::string e_acute = "\xC3\xA9";
  // In the second case a cut after 64 bytes would keep only the first byte of the two-byte
  // character, so the echo falls back to 63. In the third, 64 is a multiple of four and sixteen
  // characters stay.
  static const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(62, 'a') + e_acute, std::string(62, 'a') + e_acute},  // 64 bytes: kept whole
      {std::string(63, 'a') + e_acute, std::string(63, 'a')},            // byte 64 inside the character
      {emoji(17), emoji(16)},                                            // 68 bytes of four-byte characters
  };
  return cases;
}

TEST_F(Refusals, ALongRequestIdIsRefusedAndEchoedCutAtACharacter) {
  auto device = provision("qa-a");
  auto client = log_in(device);
  for (const auto& [rid, echoed] : rid_cases()) {
    ASSERT_TRUE(client->send({{"op", "dnd.set"}, {"rid", rid}, {"value", true}}));
    auto answer = client->expect("result");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value().value("rid", ""), echoed);
    // Whether the id comes back whole also decides the expected outcome: a shortened echo belongs
    // to a refused request.
    EXPECT_EQ(answer.value()["ok"], rid == echoed) << answer.value().dump();
  }
}

TEST_F(RateLimited, ARateLimitedAnswerKeepsItsRequestId) {
  auto device = provision("qa-a");
  auto client = log_in(device);
  // Spend the allowance, so that what follows is answered by the rate limit.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(client->send({{"op", "dnd.set"}, {"rid", std::to_string(i)}, {"value", true}}));
  // The forty earlier answers are read off first, or the next expect("result") would return one of
  // them instead of the answer under test.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(client->expect("result"));
  for (const auto& [rid, echoed] : rid_cases()) {
    ASSERT_TRUE(client->send({{"op", "dnd.set"}, {"rid", rid}, {"value", true}}));
    auto answer = client->expect("result");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value().value("rid", ""), echoed) << answer.value().dump();
    // A whole id may meet an allowance that has refilled a little and be served, so only the
    // overlong ids have a certain outcome.
    if (rid != echoed) EXPECT_EQ(answer.value()["ok"], false);
  }
}

}  // namespace
}  // namespace nookling::relay
