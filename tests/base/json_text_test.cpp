// JSON text from outside: one value, white space around it only, and a bounded depth.
#include "base/json_text.h"

#include <gtest/gtest.h>

namespace nookling {
namespace {

std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

TEST(JsonText, ReadsOneValueWithJsonWhiteSpaceOnly) {
  EXPECT_EQ(parse_json_text(" \t\r\n{\"a\":[1,\"x\"]}\n"), nlohmann::json({{"a", {1, "x"}}}));
  for (std::string_view bad : {"", "{", "{} {}", "\xEF\xBB\xBF{}", "\xEF\xBB\xBF", "\f{}", "{\"a\":\"\xFF\"}"}) {
    EXPECT_TRUE(parse_json_text(bad).is_discarded()) << ::testing::PrintToString(bad);
  }
}

TEST(JsonText, NestingBeyondTheLimitIsNotParsed) {
  EXPECT_FALSE(parse_json_text(arrays(kJsonTextNestingMax)).is_discarded());
  EXPECT_FALSE(parse_json_text(objects(kJsonTextNestingMax)).is_discarded());
  EXPECT_TRUE(parse_json_text(arrays(kJsonTextNestingMax + 1)).is_discarded());
  EXPECT_TRUE(parse_json_text(objects(kJsonTextNestingMax + 1)).is_discarded());
  // A frame of about 100,000 levels (200 KB) neither crashes the reader nor the writer.
  EXPECT_TRUE(parse_json_text(arrays(100'000)).is_discarded());
  EXPECT_TRUE(parse_json_text<nlohmann::ordered_json>(objects(100'000)).is_discarded());
}

TEST(JsonText, BracketsInsideStringsDoNotCount) {
  const std::string text = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
  ASSERT_TRUE(nests_within(text, 1));
  EXPECT_FALSE(parse_json_text(text).is_discarded());
  EXPECT_FALSE(nests_within("[\"\\\\\"[[]]]", 2));  // an escaped backslash ends the escape
}

TEST(JsonText, WritesCompactSortedAndRepaired) {
  nlohmann::json value = {{"b", 1}, {"a", "x\xFFy"}};
  EXPECT_EQ(json_text(value), "{\"a\":\"x\xEF\xBF\xBDy\",\"b\":1}");
  EXPECT_EQ(json_script_text(value), "{\"a\":\"x\\ufffdy\",\"b\":1}");
  EXPECT_EQ(json_script_text("\xE2\x80\xA8"), "\"\\u2028\"");  // a line separator
}

}  // namespace
}  // namespace nookling
