// The checks an assistant's answer passes before the room stores it, the room day, and the
// provider's refusal of unsafe endpoints.
#include <gtest/gtest.h>

#include "relay/core/random_ids.h"
#include "relay/days/day_rule.h"
#include "relay/room/assistant_prompts.h"
#include "relay/room/chat_completions_client.h"
#include "relay/room/room_common.h"

namespace nookling::relay {
namespace {

using nlohmann::json;

// Hands made-up input straight to the functions that judge an assistant's answer and looks at what
// they return, without a running server or shared state between tests. The readers take the answer
// as raw JSON text, and those dealing with sources also take the set of ids the assistant was
// given. They trim texts and drop what does not fit. An empty suggestion list is a valid answer,
// but a list whose only item was dropped is a failure. The room day and the endpoint check are
// tested in the same direct way.
TEST(AssistantAnswers, DateTextsNameRealDatesWithinRange) {
  for (const char* good : {"2024-02-29", "1900-01-01", "2199-12-31", "2023-12-31"}) EXPECT_TRUE(is_date_text(good)) << good;
  for (const char* bad : {"2023-02-29", "2024-04-31", "2024-2-29", "1899-12-31", "2200-01-01", "2024-13-01",
                          "2024-00-10", "2024-01-00", "2024/01/01", "abcd-ef-gh"})
    EXPECT_FALSE(is_date_text(bad)) << bad;
}

TEST(AssistantAnswers, ADaySuggestionKeepsOnlyTheFiveMembersOfAProposedDay) {
  std::string source = random_uuid();
  // The padded title is deliberate: the accepted case expects it back trimmed.
  json base = {{"title", " 纪念日 "}, {"date", "2026-05-20"}, {"kind", "anniversary"}, {"annual", true}, {"remind", 7}};
  // Copies the valid day and changes or adds one member, so each refused case differs from the
  // accepted one in a single point.
  auto with = [&](const char* key, json value) {
    json day = base;
    day[key] = std::move(value);
    return day;
  };
  struct Case {
    json day;
    bool kept;
  };
  const std::vector<Case> cases = {
      {base, true},
      {with("remind", 2), false},
      {with("kind", "meet"), false},  // annual only for birthdays and anniversaries
      {with("title", "   "), false},
      {with("title", "一二三四五六七八九十一二三四五六七八九十一二三四五"), false},  // 25 units
      {with("date", "2026-02-30"), false},
      {with("extra", 1), false},
  };
  for (const auto& c : cases) {
    json answer = {{"suggestions", {{{"day", c.day}, {"sources", {source}}}}}};
    auto read = read_day_suggestions(answer.dump(), {source});
    if (c.kept) {
      ASSERT_TRUE(read) << c.day.dump();
      ASSERT_EQ(read.value().size(), 1u);
      EXPECT_EQ(read.value()[0]["day"]["title"], "纪念日");
    } else {
      EXPECT_FALSE(read) << c.day.dump();  // the only item did not fit
    }
  }
}

TEST(AssistantAnswers, SourcesAndCitationsNameOnlyWhatTheAssistantWasGiven) {
  std::vector<std::string> given;
  for (int i = 0; i < 10; ++i) given.push_back(random_uuid());
  std::set<std::string> allowed(given.begin(), given.end());
  json sources = given;
  sources.push_back(random_uuid());
  sources.push_back(given[0]);
  auto read = read_memory_suggestions(json{{"suggestions", {{{"text", "一起"}, {"sources", sources}}}}}.dump(), allowed);
  ASSERT_TRUE(read);
  // Twelve sources went in: ten given, one unknown and one repeated. The first eight come back in
  // their order.
  EXPECT_EQ(read.value()[0]["sources"], json(std::vector<std::string>(given.begin(), given.begin() + 8)));

  auto recall = read_recall(json{{"text", " 说说那天 "}, {"citations", {random_uuid()}}}.dump(), allowed);
  ASSERT_TRUE(recall);
  EXPECT_EQ(recall.value().text, "说说那天");
  // An unknown citation is dropped and the answer kept, since a recall may stand without
  // citations.
  EXPECT_TRUE(recall.value().citations.empty());
  EXPECT_FALSE(read_recall(R"({"citations":[]})", allowed));
  EXPECT_FALSE(read_recall(json{{"text", std::string(2001, 'x')}}.dump(), allowed));
  EXPECT_TRUE(read_memory_suggestions(R"({"suggestions":[]})", allowed));
  EXPECT_FALSE(read_memory_suggestions(R"([1,2])", allowed));
  EXPECT_FALSE(read_talk_reply(" \n "));
  EXPECT_EQ(read_talk_reply(" 好 ").value(), "好");
}

TEST(AssistantAnswers, TheRoomDayTurnsAtMidnightInUtcPlusEight) {
  // Midnight in UTC+8 comes eight hours, or 28,800,000 ms, before midnight UTC of the same date.
  const std::int64_t midnight_beijing = 1767225600000 - 8LL * 3600 * 1000;  // 2026-01-01T00:00+08:00
  EXPECT_EQ(room_day(midnight_beijing), "2026-01-01");
  EXPECT_EQ(room_day(midnight_beijing - 1), "2025-12-31");
  EXPECT_EQ(room_day_start(midnight_beijing + 5000), midnight_beijing);
  // The epoch is 08:00 in UTC+8, still the same date.
  EXPECT_EQ(room_day(0), "1970-01-01");
}

TEST(AssistantAnswers, TheProviderAcceptsOnlySafeEndpoints) {
  auto make = [](std::string endpoint) {
    ChatCompletionsOptions options;
    options.endpoint = std::move(endpoint);
    // A key is set for each endpoint, so that a refusal is about the address.
    options.api_key = "k";
    return make_chat_completions_client(options).ok();
  };
  EXPECT_TRUE(make("https://api.deepseek.com"));
  EXPECT_TRUE(make("https://gateway.example:8443/v1/"));
  // Plain HTTP is accepted for loopback addresses, where the request does not leave the machine.
  EXPECT_TRUE(make("http://127.0.0.1:9000"));
  EXPECT_TRUE(make("http://[::1]:9000/v1"));
  EXPECT_FALSE(make("http://api.deepseek.com"));  // a key never travels in the clear
  EXPECT_FALSE(make("ftp://api.deepseek.com"));
  // User information, a query string and an empty host each rule an endpoint out, even over HTTPS.
  EXPECT_FALSE(make("https://user@api.deepseek.com"));
  EXPECT_FALSE(make("https://api.deepseek.com?x=1"));
  EXPECT_FALSE(make("https://:443"));
  ChatCompletionsOptions no_key;
  EXPECT_FALSE(make_chat_completions_client(no_key).ok());
}

}  // namespace
}  // namespace nookling::relay
