/*
 * Pins down percent encoding, where the chosen set decides which characters are escaped, and
 * decoding, which takes no set. Most encoding cases share one input, so their rows can be compared
 * to see how the sets differ.
 */
#include "base/percent_encoding.h"

#include <gtest/gtest.h>


namespace nookling {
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

// A percent sign without two hex digits after it stays as plain text, so "%4" comes back unchanged
// instead of failing. "%00" does decode, giving a string that holds a NUL byte.
TEST(PercentEncoding, DecodesOnlyWellFormedEscapes) {
  EXPECT_EQ(percent_decode("%41%62%2e"), "Ab.");
  EXPECT_EQ(percent_decode("%C3%bC"), "ü");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz%"), "%zz%");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

}  // namespace
}  // namespace nookling
