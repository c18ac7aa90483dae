// Minisign signatures: both forms accepted, every broken part refused, and the signed version
// read from the trusted comment.
#include "src/update/minisign.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "tests/support/temp_dir.h"
#include "tests/update/test_release.h"

namespace nookling::update {
namespace {

using testing::TempDir;
using testing::TestSigningKey;

constexpr const char* kComment = "timestamp:1700000000 file:nookling-0.9.0-linux-x86_64.tar.gz version:0.9.0";

class Minisign : public ::testing::Test {
 protected:
  // Runs after the member initializers below, so dir_, file_ and data_ are ready when the file is
  // written.
  Minisign() { testing::write_file(file_, data_); }
  Expected<std::string> verify(const std::string& signature) {
    auto key = parse_minisign_public_key(key_.public_key_setting());
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(key) << key.error();
    return verify_minisign(key.value(), signature, file_);
  }

  TestSigningKey key_;
  TempDir dir_;
  std::filesystem::path file_ = dir_ / "package.tar.gz";
  std::string data_ = "the package's bytes";
};

TEST_F(Minisign, AcceptsTheFileAndThePrehashedForm) {
  for (const bool prehashed : {false, true}) {
    auto comment = verify(key_.sign(data_, kComment, prehashed));
    ASSERT_TRUE(comment) << comment.error();
    EXPECT_EQ(comment.value(), kComment);
  }
}

TEST_F(Minisign, RefusesEveryPartThatDoesNotHold) {
  const std::string good = key_.sign(data_, kComment);
  // Gives the offset and length of a line of the signature, counted from zero and without its
  // newline: line(1) is the encoded signature, line(2) the trusted comment.
  const auto line = [&](int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = good.find('\n', start) + 1;
    return std::pair{start, good.find('\n', start) - start};
  };
  std::string other_comment = good;
  other_comment.replace(line(2).first, line(2).second, "trusted comment: timestamp:1 version:9.9.9");
  std::string unknown_algorithm = good;
  {
    const auto [at, size] = line(1);
    auto raw = *decode_base64(good.substr(at, size));
    // The decoded line starts with a two-byte algorithm mark. Changing its second byte keeps the
    // length, so the encoded text fits the same place.
    raw[1] = 'x';
    unknown_algorithm.replace(at, size, encode_base64(raw));
  }
  struct Case {
    const char* name;
    std::string signature;
    std::string error;
  };
  // Each signature breaks in one place and the exact error is compared, so a refusal for some
  // other reason fails the test. "lines missing" cuts just before line(2), which leaves the first
  // two lines.
  const Case cases[] = {
      {"another key id", key_.sign_with_key_id(data_, kComment, {1, 2, 3, 4, 5, 6, 7, 8}),
       "signed with another key (key id differs)"},
      {"another file", key_.sign("other bytes", kComment), "the package signature does not verify"},
      {"a changed trusted comment", other_comment, "the trusted comment signature does not verify"},
      {"an unknown algorithm", unknown_algorithm, "unknown signature algorithm"},
      {"not a signature", "hello\n", "not a minisign signature"},
      {"lines missing", good.substr(0, line(2).first), "not a minisign signature"},
  };
  for (const auto& c : cases) {
    auto verified = verify(c.signature);
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error(), c.error) << c.name;
  }
}

TEST_F(Minisign, RefusesAKeyThatIsNotAMinisignKey) {
  for (const char* key : {"", "not base64!", "aGVsbG8=", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRPQo="}) {
    EXPECT_FALSE(parse_minisign_public_key(key)) << key;
  }
}

TEST(SignedFields, ReadTheOneVersionAndTheOneFileField) {
  struct Case {
    const char* comment;
    const char* version;  // nullptr: refused
    const char* file;     // nullptr: refused
  };
  // Fields may be split by spaces or tabs. A field counts only if it starts with the exact name,
  // so "myfile:" and "x:version:" do not; an empty value is refused, and so is a repeated field
  // even when both values agree.
  const Case cases[] = {
      {"timestamp:1700000000 file:nookling.tar.gz version:0.9.0", "0.9.0", "nookling.tar.gz"},
      {"timestamp:1700000000\tfile:nookling-1.0.0-rc.1.tar.gz\tversion:1.0.0-rc.1", "1.0.0-rc.1", "nookling-1.0.0-rc.1.tar.gz"},
      {"version:2.0.0", "2.0.0", nullptr},
      {"timestamp:1700000000\tfile:nookling.tar.gz", nullptr, "nookling.tar.gz"},
      {"timestamp:1 file: version:", nullptr, nullptr},
      {"version:1.0.0 version:1.0.0 file:a.tar.gz file:a.tar.gz", nullptr, nullptr},
      {"timestamp:1 myfile:a.tar.gz x:version:1.0.0", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    // Both readers run on every comment, each with its own expectation: for "version:2.0.0",
    // signed_version gives "2.0.0" while signed_file has to fail.
    for (const auto& [read, expected] : {std::pair{&signed_version, c.version}, std::pair{&signed_file, c.file}}) {
      auto value = read(c.comment);
      ASSERT_EQ(value.ok(), expected != nullptr);
      if (expected) {
        EXPECT_EQ(value.value(), expected);
      }
    }
  }
}

}  // namespace
}  // namespace nookling::update
