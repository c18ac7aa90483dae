/*
 * Checks base64 in both directions on one table, covering no, one and two padding characters, then
 * the texts that decoding turns down.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

namespace nookling {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardAlphabet) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {std::string("\xfb\xff\x00", 3), "+/8A"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(encode_base64(bytes), text);
    EXPECT_EQ(decode_base64(text), bytes) << text;
  }
  EXPECT_EQ(decode_base64("Zm8"), "fo");  // padding may be left out
}

// One character left over after groups of four, as in "Zm9vY", carries six bits, too few for a
// byte.
TEST(Base64, RefusesWhatNoEncodingGives) {
  for (const char* text : {"Z", "Zm9vY", "Zm-v", "Zm_v", "Zm 9v", "Zg=\n"}) EXPECT_FALSE(decode_base64(text)) << text;
}

}  // namespace
}  // namespace nookling
