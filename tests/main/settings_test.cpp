// Reading settings.json leniently and writing it compactly.
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/main/settings.h"
#include "src/url/server_address.h"
#include "tests/support/temp_dir.h"

namespace nookling {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The record used when the file as a whole is missing or invalid. Interactive is true here,
// whereas a valid file that leaves the member out reads as false.
Settings file_defaults() {
  return Settings{std::string(default_server_address()), false, 1.0, true};
}

// Compares member by member without stopping, so one run reports every difference.
// EXPECT_DOUBLE_EQ tolerates a few units in the last place, so tests that need the exact opacity
// compare it themselves.
void expect_settings(const Settings& actual, const Settings& expected, const std::string& context) {
  EXPECT_EQ(actual.server, expected.server) << context;
  EXPECT_EQ(actual.hidden, expected.hidden) << context;
  EXPECT_DOUBLE_EQ(actual.opacity, expected.opacity) << context;
  EXPECT_EQ(actual.interactive, expected.interactive) << context;
}

TEST(DefaultServer, IsAnAcceptedHttpsAddressWithHostOnly) {
  auto checked = validate_server(default_server_address());
  ASSERT_TRUE(checked) << checked.error();
  // The default must come back unchanged, that is, already be in normalised form, because
  // load_settings falls back to it and the tests compare against it literally.
  EXPECT_EQ(checked.value(), default_server_address());
  EXPECT_TRUE(default_server_address().starts_with("https://"));
}

TEST(LoadSettings, MissingFileGivesFileDefaultsAndCreatesNothing) {
  TempDir dir;
  expect_settings(load_settings(dir / "settings.json"), file_defaults(), "missing");
  // Loading must not create the file as a side effect of falling back to the defaults.
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json"));
}

TEST(LoadSettings, UnreadableFileGivesFileDefaults) {
  TempDir dir;
  // A folder at the path exists but cannot be read as a file, which must end like a missing file
  // and not in an error.
  std::filesystem::create_directory(dir / "settings.json");
  expect_settings(load_settings(dir / "settings.json"), file_defaults(), "folder in its place");
}

// One file content and the record it must load as; the name only labels a failure.
struct FileCase {
  std::string name;
  std::string content;
  Settings expected;
};

const Settings kDefaults = file_defaults();
const std::string kServer = "https://example.org";

std::vector<FileCase> file_cases() {
  const std::string def(default_server_address());
  // The array form is positional: server, hidden, opacity, interactive. The first two are
  // required, a fifth element is refused, and clamping applies as in the object form, so 0.2
  // becomes 0.3. Null is not the same as absent: a null opacity or interactive makes the record
  // invalid. A 30-digit integer is clamped to 1.0, but 1e400 does not fit a double and gives the
  // defaults.
  return {
      // The object form.
      {"only required members", R"({"server":"https://example.org","hidden":true})", {kServer, true, 1.0, false}},
      {"all members", R"({"server":"https://example.org","hidden":false,"opacity":0.55,"interactive":true})",
       {kServer, false, 0.55, true}},
      {"members in any order", R"({"interactive":true,"opacity":0.8,"hidden":true,"server":"https://example.org"})",
       {kServer, true, 0.8, true}},
      {"whole opacity", R"({"server":"https://example.org","hidden":false,"opacity":1})", {kServer, false, 1.0, false}},
      {"opacity above range", R"({"server":"https://example.org","hidden":false,"opacity":5})",
       {kServer, false, 1.0, false}},
      {"opacity zero", R"({"server":"https://example.org","hidden":false,"opacity":0})", {kServer, false, 0.3, false}},
      {"opacity negative", R"({"server":"https://example.org","hidden":false,"opacity":-1})",
       {kServer, false, 0.3, false}},
      {"opacity negative zero", R"({"server":"https://example.org","hidden":false,"opacity":-0.0})",
       {kServer, false, 0.3, false}},
      {"opacity huge integer", R"({"server":"https://example.org","hidden":false,"opacity":123456789012345678901234567890})",
       {kServer, false, 1.0, false}},
      {"opacity huge negative", R"({"server":"https://example.org","hidden":false,"opacity":-1e308})",
       {kServer, false, 0.3, false}},
      {"opacity tiny", R"({"server":"https://example.org","hidden":false,"opacity":1e-320})", {kServer, false, 0.3, false}},
      {"opacity overflowing", R"({"server":"https://example.org","hidden":false,"opacity":1e400})", kDefaults},
      {"opacity null", R"({"server":"https://example.org","hidden":true,"opacity":null})", kDefaults},
      {"opacity as text", R"({"server":"https://example.org","hidden":true,"opacity":"0.5"})", kDefaults},
      {"interactive null", R"({"server":"https://example.org","hidden":true,"interactive":null})", kDefaults},
      {"interactive as number", R"({"server":"https://example.org","hidden":true,"interactive":1})", kDefaults},
      {"hidden as text", R"({"server":"https://example.org","hidden":"true"})", kDefaults},
      {"hidden null", R"({"server":"https://example.org","hidden":null})", kDefaults},
      {"server as number", R"({"server":5,"hidden":true})", kDefaults},
      {"server missing", R"({"hidden":true,"opacity":0.5})", kDefaults},
      {"hidden missing", R"({"server":"https://example.org"})", kDefaults},
      {"other members skipped",
       R"({"theme":[[1,{"a":[null,{}]}],"x"],"server":"https://example.org","n":null,"hidden":true,"x":{"y":[]}})",
       {kServer, true, 1.0, false}},
      {"other member given twice", R"({"x":1,"server":"https://example.org","x":"two","hidden":true})",
       {kServer, true, 1.0, false}},
      {"hidden given twice", R"({"server":"https://example.org","hidden":true,"hidden":true})", kDefaults},
      {"server given twice", R"({"server":"https://example.org","server":"https://example.org","hidden":true})",
       kDefaults},
      {"opacity given twice", R"({"server":"https://example.org","hidden":true,"opacity":1,"opacity":1})", kDefaults},
      {"empty object", "{}", kDefaults},
      // Whitespace and trailing text.
      {"final line break", "{\"server\":\"https://example.org\",\"hidden\":true}\n", {kServer, true, 1.0, false}},
      {"whitespace around", " \t\r\n{\"server\":\"https://example.org\",\"hidden\":true} \t\r\n",
       {kServer, true, 1.0, false}},
      {"text after the object", R"({"server":"https://example.org","hidden":true}x)", kDefaults},
      {"second object", R"({"server":"https://example.org","hidden":true}{})", kDefaults},
      {"byte-order mark", "\xEF\xBB\xBF{\"server\":\"https://example.org\",\"hidden\":true}", kDefaults},
      {"form feed after", "{\"server\":\"https://example.org\",\"hidden\":true}\f", kDefaults},
      {"comment", "{\"server\":\"https://example.org\",\"hidden\":true}//", kDefaults},
      {"cut short", R"({"server":"https://example.org","hidden":tr)", kDefaults},
      {"empty file", "", kDefaults},
      {"invalid UTF-8 in a string", "{\"server\":\"https://example.org\",\"hidden\":true,\"x\":\"\xFF\"}", kDefaults},
      // The array form.
      {"array of two", R"(["https://example.org",true])", {kServer, true, 1.0, false}},
      {"array of three", R"(["https://example.org",false,0.6])", {kServer, false, 0.6, false}},
      {"array of four", R"(["https://example.org",true,0.2,true])", {kServer, true, 0.3, true}},
      {"array of five", R"(["https://example.org",true,0.5,true,1])", kDefaults},
      {"array of one", R"(["https://example.org"])", kDefaults},
      {"empty array", "[]", kDefaults},
      {"array with wrong type", R"(["https://example.org",1])", kDefaults},
      {"array with nested element", R"([["https://example.org"],true])", kDefaults},
      {"array with null opacity", R"(["https://example.org",true,null])", kDefaults},
      // Other values.
      {"string", R"("https://example.org")", kDefaults},
      {"number", "1", kDefaults},
      {"null", "null", kDefaults},
      {"true", "true", kDefaults},
      // The address check.
      {"address normalised", R"({"server":"HTTPS://Example.ORG:443///","hidden":false})", {kServer, false, 1.0, false}},
      {"address with port kept", R"({"server":"https://example.org:8443","hidden":false})",
       {"https://example.org:8443", false, 1.0, false}},
      {"local plain HTTP", R"({"server":"http://127.0.0.1:4318","hidden":false})",
       {"http://127.0.0.1:4318", false, 1.0, false}},
      {"public plain HTTP refused", R"({"server":"http://example.org","hidden":true,"opacity":0.4})",
       {def, true, 0.4, false}},
      {"address with path refused", R"({"server":"https://example.org/ws","hidden":true})", {def, true, 1.0, false}},
      {"empty address refused", R"({"server":"","hidden":true,"interactive":true})", {def, true, 1.0, true}},
  };
}

TEST(LoadSettings, ReadsEachFileAsTheRulesSay) {
  TempDir dir;
  auto path = dir / "settings.json";
  for (const auto& c : file_cases()) {
    write_file(path, c.content);
    // A mismatch is reported under the case's name and the loop goes on, so one run shows all
    // failing cases.
    expect_settings(load_settings(path), c.expected, c.name);
  }
}

TEST(LoadSettings, NeverWritesBackWhatItRead) {
  TempDir dir;
  auto path = dir / "settings.json";
  // Both the address and the opacity need correcting on load, which gives a loader that writes
  // back every reason to do so. The corrections must exist in memory only.
  const std::string content = R"({"server":"http://example.org","hidden":true,"opacity":7})";
  write_file(path, content);
  auto settings = load_settings(path);
  EXPECT_EQ(settings.server, default_server_address());
  EXPECT_EQ(settings.opacity, 1.0);
  // Binary mode and stream buffer iterators read the raw bytes without skipping whitespace, so the
  // comparison covers the file exactly.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}

// Repeats open and then close depth times, so "[" and "]" at depth 3 give "[[[]]]".
std::string nested(const std::string& open, const std::string& close, int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// Members with other names are skipped whatever they hold, however deep it nests.
TEST(LoadSettings, UnknownMembersAreSkippedAtAnyDepth) {
  TempDir dir;
  auto path = dir / "settings.json";
  const std::string head = R"({"server":"https://example.org","hidden":true,"x":)";
  // The same record is expected from depth 100 to 10000, so neither a nesting limit nor stack use
  // may depend on what an unknown member holds.
  for (int depth : {100, 128, 129, 10000}) {
    write_file(path, head + nested("[", "]", depth) + "}");
    expect_settings(load_settings(path), {kServer, true, 1.0, false}, "arrays " + std::to_string(depth));
    // The opening text {"a": is 5 characters long, so depth * 5 is the position just after the
    // last one. The 1 inserted there becomes the innermost value; at depth 2 the text is
    // {"a":{"a":1}}. Without it the innermost member would have no value and the file would be
    // invalid.
    write_file(path, head + nested("{\"a\":", "}", depth).insert(depth * 5, "1") + "}");
    expect_settings(load_settings(path), {kServer, true, 1.0, false}, "objects " + std::to_string(depth));
  }
  // Here the nesting is the record itself. The first element is an array where the address
  // belongs, so the result is the defaults, and reaching that answer must not exhaust the stack.
  write_file(path, nested("[", "]", 20000));
  expect_settings(load_settings(path), kDefaults, "deep top-level arrays");
}

// A file far larger than the program writes is invalid, unread: the defaults.
TEST(LoadSettings, AnOversizedFileIsInvalid) {
  TempDir dir;
  auto path = dir / "settings.json";
  const std::string head = R"({"server":"https://example.org","hidden":true,"x":")";
  // The head, the padding and the two closing characters add up to exactly kMaxSettingsFileBytes,
  // which is still accepted.
  write_file(path, head + std::string(kMaxSettingsFileBytes - head.size() - 2, 'a') + "\"}");
  expect_settings(load_settings(path), {kServer, true, 1.0, false}, "at the limit");
  // One more padding byte makes the file one byte too long. Its content is otherwise just as
  // valid, so size alone decides the result.
  write_file(path, head + std::string(kMaxSettingsFileBytes - head.size() - 1, 'a') + "\"}");
  expect_settings(load_settings(path), kDefaults, "one byte over");
}

// Random bytes and random damage to a valid file: never a crash, always a usable record.
TEST(LoadSettings, RandomBytesAlwaysGiveAUsableRecord) {
  TempDir dir;
  auto path = dir / "settings.json";
  // The fixed seed gives the same bytes on every run, so a round number in a failure message can
  // be reproduced.
  std::mt19937 random(20261217);
  const std::string valid = R"({"server":"https://example.org","hidden":true,"opacity":0.5,"interactive":true})";
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    // Even rounds write 0 to 199 random bytes, which rarely get past the start of parsing. Odd
    // rounds damage a valid record, so the later checks are reached as well.
    if (round % 2 == 0) {
      bytes.resize(random() % 200);
      for (auto& b : bytes) b = static_cast<char>(random() % 256);
    } else {
      bytes = valid;
      // Makes 1 to 4 replacements, possibly at the same position, and never changes the length.
      // The literal has 17 characters, so index 17 picks its terminating zero byte, which is thus
      // one of the possible replacements.
      for (int edits = 1 + random() % 4; edits > 0; --edits)
        bytes[random() % bytes.size()] = "{}[]\",:0.9e-tfn \x80"[random() % 18];
    }
    write_file(path, bytes);
    auto settings = load_settings(path);
    // These hold for whatever was loaded, defaults included. A NaN opacity would fail too, since
    // it compares false with any bound.
    ASSERT_GE(settings.opacity, 0.3) << round;
    ASSERT_LE(settings.opacity, 1.0) << round;
    ASSERT_TRUE(validate_server(settings.server)) << round;
  }
}

TEST(SettingsJson, WritesTheCompactObjectInMemberOrder) {
  // The order is server, hidden, opacity, interactive, without spaces, and a whole opacity keeps
  // its fraction as 1.0.
  EXPECT_EQ(settings_json({"https://example.org", false, 1.0, true}),
            R"({"server":"https://example.org","hidden":false,"opacity":1.0,"interactive":true})");
  EXPECT_EQ(settings_json({"http://localhost:4318", true, 0.8, false}),
            R"({"server":"http://localhost:4318","hidden":true,"opacity":0.8,"interactive":false})");
}

TEST(SettingsJson, WritesOpacityAsTheShortestExactDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  // The shortest text that reads back as the same double is expected. 30 / 100.0 is the same
  // double as 0.3 and prints as such, but 0.1 + 0.2 is a different one and needs all 17 digits.
  // NaN and infinity have no JSON number and become null, which load_settings then treats as an
  // invalid record.
  const Case cases[] = {
      {1.0, "1.0"},
      {0.3, "0.3"},
      {30 / 100.0, "0.3"},
      {0.55, "0.55"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.7000000000000001, "0.7000000000000001"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    auto text = settings_json({"https://example.org", false, c.value, false});
    EXPECT_EQ(text, std::string(R"({"server":"https://example.org","hidden":false,"opacity":)") + c.text +
                        R"(,"interactive":false})")
        << c.text;
  }
}

TEST(SettingsJson, EscapesTheAddress) {
  EXPECT_EQ(settings_json({"a\"b\\c\n\x01", false, 1.0, false}),
            R"({"server":"a\"b\\c\n\u0001","hidden":false,"opacity":1.0,"interactive":false})");
}

TEST(SettingsJson, ReadsBackAsTheSameRecord) {
  TempDir dir;
  auto path = dir / "settings.json";
  // All values lie within 0.3 to 1.0, so clamping on load cannot change them. 0.3000000000000001
  // and 0.9999999999999999 sit right beside the bounds and would turn into 0.3 and 1.0 if digits
  // were lost in writing.
  for (double opacity : {0.3, 0.3000000000000001, 0.42, 0.8, 0.9999999999999999, 1.0}) {
    // The address is already in normalised form; otherwise loading would change it and the records
    // would differ.
    Settings saved{"https://example.org:8443", true, opacity, false};
    write_file(path, settings_json(saved));
    auto read = load_settings(path);
    EXPECT_EQ(read.opacity, opacity);  // exactly, bit for bit
    expect_settings(read, saved, std::to_string(opacity));
  }
}

}  // namespace
}  // namespace nookling
