#include "base/utf8.h"

#include <gtest/gtest.h>

namespace nookling {
namespace {

// One replacement character for each maximal part that is not well-formed, as decoders do.
TEST(Utf8Text, ReplacesEachMaximalMalformedPartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"münchen 日本 😀", "münchen 日本 😀"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\x80", r},
      {"\xC3", r},                                          // cut off at the end
      {"\xC0\xAF", r + r},                                  // overlong lead bytes
      {"\xE0\x80\xAF", r + r + r},                          // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},                          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                  // above U+10FFFF
      {"\xF0\x9F\x90", r},                                  // a cut four-byte character is one part
      {"\xF0\x9F\x90x", r + "x"},
      {"\xE2\x82" "A", r + "A"},                            // a cut three-byte character is one part
      {"\xE4\xB8\xAD\xE6\x96", "\xE4\xB8\xAD" + r},         // whole character, then a cut one
      {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},         // a cut character, then a whole one
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(to_valid_utf8(input), expected) << ::testing::PrintToString(input);
  }
}

// The strict check refuses exactly what the repair would replace.
TEST(Utf8Text, StrictCheckRefusesWhatTheRepairReplaces) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"münchen 日本 😀", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last code point
      {"a\xFF" "b", false},
      {"\x80", false},
      {"\xC3", false},                // cut off at the end
      {"\xC0\xAF", false},            // overlong
      {"\xE0\x80\xAF", false},        // overlong three-byte form
      {"\xED\xA0\x80", false},        // surrogate
      {"\xF4\x90\x80\x80", false},    // above U+10FFFF
      {"\xE4\xB8\xAD\xE6\x96", false},  // whole character, then a cut one
  };
  for (const auto& [input, valid] : cases) {
    EXPECT_EQ(is_utf8(input), valid) << ::testing::PrintToString(input);
    EXPECT_EQ(to_valid_utf8(input) == input, valid) << ::testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace nookling
