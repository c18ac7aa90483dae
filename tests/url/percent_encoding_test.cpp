#include "src/main/url/percent_encoding.h"

#include <gtest/gtest.h>

#include "src/main/url/utf8_text.h"

namespace nookling::url {
namespace {

struct EncodeCase {
  std::string_view input;
  EncodeSet set;
  std::string_view expected;
};

TEST(PercentEncoding, EachSetEncodesItsOwnCharacters) {
  const EncodeCase cases[] = {
      {"a b\"#<>`{}?'", EncodeSet::c0_control, "a b\"#<>`{}?'"},
      {std::string_view("\x00\x1f\x7f", 3), EncodeSet::c0_control, "%00%1F%7F"},
      {"ü", EncodeSet::c0_control, "%C3%BC"},
      {"a b\"#<>`{}?'", EncodeSet::fragment, "a%20b%22#%3C%3E%60{}?'"},
      {"a b\"#<>`{}?'", EncodeSet::query, "a%20b%22%23%3C%3E`{}?'"},
      {"a b\"#<>`{}?'", EncodeSet::special_query, "a%20b%22%23%3C%3E`{}?%27"},
      {"a b\"#<>`{}?'^", EncodeSet::path, "a%20b%22%23%3C%3E%60%7B%7D%3F'^"},
      {"u:p@h/;=[\\]^|%", EncodeSet::userinfo, "u%3Ap%40h%2F%3B%3D%5B%5C%5D%5E%7C%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode(c.input, c.set), c.expected) << c.input;
  }
}

TEST(PercentEncoding, DecodesOnlyWellFormedEscapes) {
  EXPECT_EQ(percent_decode("%41%62%2e"), "Ab.");
  EXPECT_EQ(percent_decode("%C3%bC"), "ü");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz%"), "%zz%");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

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

}  // namespace
}  // namespace nookling::url
