// The diagnostics log: entries, retention, the cap, the trace rule, garbage files and the export.
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/diagnostics/diagnostics_log.h"
#include "tests/support/temp_dir.h"

namespace nookling {
namespace {

using Json = nlohmann::ordered_json;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Passing this reading to record_diagnostic_at fixes the stored stamp, so whole log files can be
// compared byte for byte.
constexpr std::uint64_t kNow = 1'765'000'000'000;  // a fixed clock reading in milliseconds

// Builds one stored entry as compact JSON, in the key order the log is expected to use. The trace
// goes in raw: the default gives a JSON null, and a text value would have to bring its own quotes.
std::string entry_text(std::uint64_t at, const std::string& code, const std::string& trace = "null") {
  return R"({"at":)" + std::to_string(at) + R"(,"code":")" + code + R"(","platform":")" +
         std::string(diagnostics::platform()) + R"(","traceId":)" + trace + R"(,"version":")" +
         std::string(diagnostics::version()) + R"("})";
}

// Parsing throws when the file is missing its JSON or holds bad JSON, which fails the calling
// test. The ordered type keeps members in file order.
Json read_log(const TempDir& dir) { return Json::parse(read_file(dir / "diagnostics.json")); }

// On any other architecture the platform name goes unchecked and the version alone is compared.
// The version literal has to change together with the program's version.
TEST(DiagnosticsIdentity, NamesThisBuild) {
#if defined(__x86_64__)
  EXPECT_EQ(diagnostics::platform(), "x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(diagnostics::platform(), "aarch64");
#endif
  EXPECT_EQ(diagnostics::version(), "0.8.4");
}

TEST(DiagnosticsClock, CountsFromTheEpochAndNeverBelowZero) {
  using namespace std::chrono;
  // The odd 123 milliseconds show that seconds are cut off, not rounded: 1765000000123 / 1000
  // gives 1765000000.
  system_clock::time_point at(milliseconds(1'765'000'000'123));
  EXPECT_EQ(diagnostics::unix_millis(at), 1'765'000'000'123u);
  EXPECT_EQ(diagnostics::unix_seconds(at), 1'765'000'000u);
  // Five seconds before the epoch is a negative count, which would wrap to a huge number in an
  // unsigned result. Zero is expected instead.
  system_clock::time_point before_1970(seconds(-5));
  EXPECT_EQ(diagnostics::unix_millis(before_1970), 0u);
  EXPECT_EQ(diagnostics::unix_seconds(before_1970), 0u);
  EXPECT_EQ(diagnostics::export_file_name(0), "桌宠诊断-0.json");
  EXPECT_EQ(diagnostics::export_file_name(1765000000), "桌宠诊断-1765000000.json");
}

TEST(RecordDiagnostic, TheFirstRecordCreatesTheCompactLog) {
  TempDir dir;
  ASSERT_TRUE(record_diagnostic_at(dir.path(), "APP_START", std::nullopt, kNow));
  // Comparing raw text also pins the missing whitespace, the key order and the null that stands
  // for an absent trace.
  EXPECT_EQ(read_file(dir / "diagnostics.json"), "[" + entry_text(kNow, "APP_START") + "]");
}

TEST(RecordDiagnostic, StampsEntriesWithTheWallClock) {
  TempDir dir;
  // Clock readings on both sides of the call bracket the stamp. All three are cut to whole
  // milliseconds, so a fast call may give equal values and the comparisons must include equality.
  auto before = diagnostics::unix_millis(std::chrono::system_clock::now());
  ASSERT_TRUE(record_diagnostic(dir.path(), "TIMEOUT", std::nullopt));
  auto after = diagnostics::unix_millis(std::chrono::system_clock::now());
  auto at = read_log(dir)[0]["at"].get<std::uint64_t>();
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
}

TEST(RecordDiagnostic, AcceptsExactlyTheAllowedCodes) {
  TempDir dir;
  // The stamp rises with each call. It must not fall, because a record drops stored entries later
  // than its own time, and the count of eight below would then be wrong.
  std::uint64_t now = kNow;
  for (const char* code : {"APP_START", "TIMEOUT", "AUTH_ERROR", "CLIENT_ERROR", "SERVER_ERROR", "NETWORK_ERROR",
                           "TRANSPORT_ERROR", "UNHANDLED_REJECTION"})
    EXPECT_TRUE(record_diagnostic_at(dir.path(), code, std::nullopt, ++now)) << code;
  EXPECT_EQ(read_log(dir).size(), 8u);
  // Taken after the accepted codes, so the refused ones can be shown to leave the file as it was,
  // byte for byte.
  const auto before = read_file(dir / "diagnostics.json");
  // Near misses: wrong case, empty, a trailing space, an unknown word, and one allowed code
  // written twice. Matching by prefix, by substring or without regard to case would let some of
  // them through.
  for (const char* code : {"app_start", "Timeout", "", "APP_START ", "OTHER", "APP_STARTAPP_START"}) {
    auto recorded = record_diagnostic_at(dir.path(), code, std::nullopt, ++now);
    ASSERT_FALSE(recorded) << code;
    EXPECT_EQ(recorded.error(), "无效诊断类型");
  }
  EXPECT_EQ(read_file(dir / "diagnostics.json"), before);

  // In a fresh folder a refused code must not create the log either, so the code is checked before
  // anything is written.
  TempDir empty;
  ASSERT_FALSE(record_diagnostic_at(empty.path(), "nope", std::nullopt, kNow));
  EXPECT_FALSE(std::filesystem::exists(empty / "diagnostics.json"));
}

// A trace that breaks the rule does not refuse the record. The entry is still stored, with null in
// place of the trace.
TEST(RecordDiagnostic, KeepsATraceOnlyWhenItIs36HexDigitsOrHyphens) {
  struct Case {
    std::optional<std::string> trace;
    bool kept;
  };
  const Case cases[] = {
      {std::string(36, '-'), true},
      {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", true},
      {"3f2504e0-4f89-11d3-9a0c-0305e82c3301", true},
      {"3f2504e04f8911d39a0c0305e82c3301abcd", true},  // only the characters count, not the hyphens' places
      {"3f2504e04f8911d39a0c0305e82c3301", false},     // 32 digits
      {"3f2504e0-4f89-11d3-9a0c-0305e82c33011", false},
      {"3f2504e0-4f89-11d3-9a0c-0305e82c330", false},
      {"3g2504e0-4f89-11d3-9a0c-0305e82c3301", false},
      {"3f2504e0 4f89-11d3-9a0c-0305e82c3301", false},
      {"一二三四五六七八九十一二", false},  // 36 bytes, not hexadecimal
      {std::string(""), false},
      {std::nullopt, false},
  };
  // The cases share one log. New entries go to the end, so back() is the one just recorded.
  TempDir dir;
  std::uint64_t now = kNow;
  for (const auto& c : cases) {
    ASSERT_TRUE(record_diagnostic_at(dir.path(), "SERVER_ERROR", c.trace, ++now));
    auto last = read_log(dir).back();
    // A kept trace must come back unchanged, so upper-case digits are not folded to lower case.
    // The optional is dereferenced here without a check, which holds because the case without a
    // trace is marked as not kept.
    if (c.kept)
      EXPECT_EQ(last["traceId"], *c.trace);
    else
      EXPECT_TRUE(last["traceId"].is_null()) << (c.trace ? *c.trace : "none");
  }
}

// Entries from the future (a clock set back, a file from elsewhere) would never age out.
TEST(RecordDiagnostic, DropsEntriesExactlyFourteenDaysOldAndThoseFromTheFuture) {
  TempDir dir;
  const std::uint64_t window = diagnostics::kRetentionMs;
  // 14 days * 24 * 60 * 60 * 1000 = 1209600000 milliseconds.
  ASSERT_EQ(window, 1'209'600'000u);
  // Entries on both sides of each limit. With now at 1765000000000 the oldest stamp that stays is
  // 1763790400001; one millisecond earlier is exactly fourteen days old and goes. A stamp equal to
  // now stays. The last entry holds the largest 64-bit value, where adding the window to the stamp
  // would wrap round.
  write_file(dir / "diagnostics.json",
             "[" + entry_text(kNow - window - 1, "TIMEOUT") + "," + entry_text(kNow - window, "TIMEOUT") + "," +
                 entry_text(kNow - window + 1, "AUTH_ERROR") + "," + entry_text(kNow, "CLIENT_ERROR") + "," +
                 entry_text(kNow + 5000, "SERVER_ERROR") + "," +
                 entry_text(18446744073709551615ull, "NETWORK_ERROR") + "]");
  ASSERT_TRUE(record_diagnostic_at(dir.path(), "APP_START", std::nullopt, kNow));
  // The survivors keep their stored order and the new entry follows them.
  EXPECT_EQ(read_file(dir / "diagnostics.json"),
            "[" + entry_text(kNow - window + 1, "AUTH_ERROR") + "," + entry_text(kNow, "CLIENT_ERROR") + "," +
                entry_text(kNow, "APP_START") + "]");
}

// A log far larger than the program writes is read as an unreadable one: a fresh log.
TEST(RecordDiagnostic, AnOversizedLogStartsAFreshOne) {
  TempDir dir;
  // The entries are well formed and fresh, so neither their age nor their form can explain their
  // loss. The loop stops once the text has passed the limit, and the closing bracket adds one byte
  // more.
  std::string big = "[" + entry_text(kNow, "TIMEOUT");
  while (big.size() <= diagnostics::kMaxLogFileBytes) big += "," + entry_text(kNow, "TIMEOUT");
  write_file(dir / "diagnostics.json", big + "]");
  ASSERT_TRUE(record_diagnostic_at(dir.path(), "APP_START", std::nullopt, kNow));
  EXPECT_EQ(read_file(dir / "diagnostics.json"), "[" + entry_text(kNow, "APP_START") + "]");
}

TEST(RecordDiagnostic, ATimeBeforeTheWindowCanStartKeepsEverything) {
  TempDir dir;
  // At time 0 the start of the window would be 0 - 1209600000, which wraps to a huge number in
  // unsigned arithmetic and would make this entry look too old.
  write_file(dir / "diagnostics.json", "[" + entry_text(0, "TIMEOUT") + "]");
  ASSERT_TRUE(record_diagnostic_at(dir.path(), "APP_START", std::nullopt, 0));
  EXPECT_EQ(read_file(dir / "diagnostics.json"),
            "[" + entry_text(0, "TIMEOUT") + "," + entry_text(0, "APP_START") + "]");
}

TEST(RecordDiagnostic, DropsElementsWithoutAPlainUnsignedStamp) {
  TempDir dir;
  // The JSON library reads 1765000000000e0 as floating point and -0 as a signed integer, so both
  // go although their values are whole and not negative. The last element is the one that stays:
  // it needs neither a code nor known members, just an unsigned stamp inside the window.
  const std::string stored = R"([{"at":-5,"code":"TIMEOUT"},{"at":1.5},{"at":"1765000000000"},{"code":"x"},)"
                             R"({"at":1765000000000e0},{"at":-0},1,"s",null,[],{"at":1765000000000,"zz":[1],"a":2}])";
  write_file(dir / "diagnostics.json", stored);
  // An export before the next record still shows them as they are.
  ASSERT_TRUE(export_diagnostics(dir.path(), dir / "export.json"));
  EXPECT_EQ(Json::parse(read_file(dir / "export.json"))["logs"], Json::parse(stored));
  // Exporting does not prune: the stored file keeps even the elements that the next record will
  // drop.
  EXPECT_EQ(read_file(dir / "diagnostics.json"), stored);

  ASSERT_TRUE(record_diagnostic_at(dir.path(), "TIMEOUT", std::nullopt, kNow));
  // The surviving element keeps its unknown members in their stored order, "zz" before "a".
  EXPECT_EQ(read_file(dir / "diagnostics.json"),
            R"([{"at":1765000000000,"zz":[1],"a":2},)" + entry_text(kNow, "TIMEOUT") + "]");
}

TEST(RecordDiagnostic, KeepsTheNewest200) {
  TempDir dir;
  std::string stored = "[";
  // Fills the log to the cap, oldest first, with stamps from kNow - 200 to kNow - 1. All are well
  // inside the window, so the cap alone decides what goes.
  for (int i = 0; i < 200; ++i) stored += (i ? "," : "") + entry_text(kNow - 200 + i, "TIMEOUT");
  write_file(dir / "diagnostics.json", stored + "]");
  ASSERT_TRUE(record_diagnostic_at(dir.path(), "AUTH_ERROR", std::nullopt, kNow));
  auto log = read_log(dir);
  ASSERT_EQ(log.size(), 200u);
  // The 201st entry pushed out the one at the front, kNow - 200.
  EXPECT_EQ(log.front()["at"], kNow - 199);
  EXPECT_EQ(log.back()["code"], "AUTH_ERROR");

  ASSERT_TRUE(record_diagnostic_at(dir.path(), "CLIENT_ERROR", std::nullopt, kNow + 1));
  log = read_log(dir);
  ASSERT_EQ(log.size(), 200u);
  // One more record drops kNow - 199 in turn, and AUTH_ERROR moves from index 199 to 198.
  EXPECT_EQ(log.front()["at"], kNow - 198);
  EXPECT_EQ(log[198]["code"], "AUTH_ERROR");
  EXPECT_EQ(log[199]["code"], "CLIENT_ERROR");
}

// Nested arrays with nothing inside: deep(3) is [[[]]].
std::string deep(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Nested objects round a single number: deep_objects(2) is {"a":{"a":1}}.
std::string deep_objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  return text + std::string(depth, '}');
}

TEST(RecordDiagnostic, ReadsAnythingButOneArrayAsAnEmptyLog) {
  // The standard fixes this generator's output for a given seed, so the noise is the same on each
  // run and a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(300, '\0');
  for (auto& b : noise) b = static_cast<char>(random() % 256);
  // Several items hold a good, fresh entry beside the fault, so salvaging part of a damaged file
  // would show up as an extra entry. The library's parser skips a leading byte order mark by
  // itself, so the log reader has to be stricter than a plain parse. The 100000 levels of nesting
  // can exhaust the stack of code that recurses once per level.
  const std::string garbage[] = {
      R"({"at":1,"code":"TIMEOUT"})",
      "42",
      "\"[]\"",
      "null",
      "",
      "[" + entry_text(kNow, "TIMEOUT") + "] x",
      "[" + entry_text(kNow, "TIMEOUT") + "][]",
      "\xEF\xBB\xBF[" + entry_text(kNow, "TIMEOUT") + "]",
      "[" + entry_text(kNow, "TIMEOUT"),
      "[{\"at\":1,\"x\":\"\xFF\"}]",
      "[" + entry_text(kNow, "TIMEOUT") + "," + deep(100000) + "]",
      "[{\"at\":1765000000000,\"x\":" + deep_objects(100000) + "}]",
      noise,
  };
  for (const auto& content : garbage) {
    // A new folder for each item, so that no log written for an earlier one is read.
    TempDir dir;
    write_file(dir / "diagnostics.json", content);
    ASSERT_TRUE(record_diagnostic_at(dir.path(), "APP_START", std::nullopt, kNow));
    // The record must succeed and replace the unreadable content. A failure prints the first 60
    // bytes at most, since some items are very large.
    EXPECT_EQ(read_file(dir / "diagnostics.json"), "[" + entry_text(kNow, "APP_START") + "]")
        << content.substr(0, 60);
  }
  TempDir dir;
  // A folder in the log's place cannot be read as a file. The export treats it as an empty log and
  // does not fail.
  std::filesystem::create_directory(dir / "diagnostics.json");
  EXPECT_TRUE(export_diagnostics(dir.path(), dir / "export.json"));
  EXPECT_EQ(Json::parse(read_file(dir / "export.json"))["logs"], Json::array());
}

TEST(RecordDiagnostic, AcceptsWhitespaceAroundTheArray) {
  TempDir dir;
  // Uses the four whitespace characters JSON allows. Other text after the array makes the whole
  // log unreadable.
  write_file(dir / "diagnostics.json", " \n\t[" + entry_text(kNow, "TIMEOUT") + "]\r\n ");
  ASSERT_TRUE(record_diagnostic_at(dir.path(), "APP_START", std::nullopt, kNow));
  EXPECT_EQ(read_log(dir).size(), 2u);
}

TEST(RecordDiagnostic, AFolderThatCannotTakeTheFileGivesTheSaveError) {
  TempDir dir;
  // The folder is not created on demand: recording into one that does not exist fails with the
  // save error.
  auto recorded = record_diagnostic_at(dir / "missing", "APP_START", std::nullopt, kNow);
  ASSERT_FALSE(recorded);
  EXPECT_EQ(recorded.error(), "诊断文件保存失败");
}

TEST(RecordDiagnostic, RecordsFromManyThreadsAreAllKept) {
  TempDir dir;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each record reads the log, adds to it and writes it back, so overlapping calls could
      // overwrite each other's entries. A call with a stamp older than a stored entry would also
      // drop that entry as one from the future. The assertion returns from the lambda, so a
      // failure ends this thread's loop and not the test.
      for (int i = 0; i < 10; ++i) ASSERT_TRUE(record_diagnostic(dir.path(), "TIMEOUT", std::nullopt));
    });
  // The threads use the folder by reference, so they must end before the log is read and the
  // folder goes away.
  for (auto& thread : threads) thread.join();
  // 4 threads * 10 records = 40, well below the cap of 200, so a smaller count means lost entries.
  EXPECT_EQ(read_log(dir).size(), 40u);
}

TEST(ExportDiagnostics, AnEmptyLogHasFiveLines) {
  TempDir dir;
  ASSERT_TRUE(export_diagnostics(dir.path(), dir / "export.json"));
  // The empty list stays on one line and no line break follows the closing brace.
  EXPECT_EQ(read_file(dir / "export.json"), "{\n  \"logs\": [],\n  \"platform\": \"" +
                                                std::string(diagnostics::platform()) + "\",\n  \"version\": \"" +
                                                std::string(diagnostics::version()) + "\"\n}");
  // Exporting without a log must not create one.
  EXPECT_FALSE(std::filesystem::exists(dir / "diagnostics.json"));
}

TEST(ExportDiagnostics, WritesTheEntriesAsStoredIndentedByTwoSpaces) {
  TempDir dir;
  // The product is 2592000000, too large for a 32-bit int, so the ull suffix is needed to keep it
  // from overflowing.
  const std::uint64_t old = kNow - 30ull * 24 * 60 * 60 * 1000;  // past retention: still exported
  // The second entry has its code before its stamp and a stamp of 1.0. Sorting the keys or turning
  // the number into 1 would break the comparison below.
  const std::string stored = "[" + entry_text(old, "TIMEOUT") + R"(,{"code":"x","at":1.0,"list":[1,{}]}])";
  write_file(dir / "diagnostics.json", stored);
  ASSERT_TRUE(export_diagnostics(dir.path(), dir / "export.json"));
  const std::string p(diagnostics::platform()), v(diagnostics::version());
  EXPECT_EQ(read_file(dir / "export.json"),
            "{\n"
            "  \"logs\": [\n"
            "    {\n"
            "      \"at\": " + std::to_string(old) + ",\n"
            "      \"code\": \"TIMEOUT\",\n"
            "      \"platform\": \"" + p + "\",\n"
            "      \"traceId\": null,\n"
            "      \"version\": \"" + v + "\"\n"
            "    },\n"
            "    {\n"
            "      \"code\": \"x\",\n"
            "      \"at\": 1.0,\n"
            "      \"list\": [\n"
            "        1,\n"
            "        {}\n"
            "      ]\n"
            "    }\n"
            "  ],\n"
            "  \"platform\": \"" + p + "\",\n"
            "  \"version\": \"" + v + "\"\n"
            "}");
  EXPECT_EQ(read_file(dir / "diagnostics.json"), stored);  // the log itself is untouched
}

TEST(ExportDiagnostics, ReplacesAnExportOfTheSameName) {
  TempDir dir;
  // The old content is longer than the new export, so writing over it without cutting it off would
  // leave a tail that fails to parse.
  write_file(dir / "export.json", std::string(10000, 'x'));
  ASSERT_TRUE(export_diagnostics(dir.path(), dir / "export.json"));
  EXPECT_EQ(Json::parse(read_file(dir / "export.json"))["logs"], Json::array());
}

TEST(ExportDiagnostics, AnUnwritablePlaceGivesTheSaveError) {
  TempDir dir;
  // The missing parent folder is not created for the export.
  auto exported = export_diagnostics(dir.path(), dir / "no-such-folder" / "export.json");
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error(), "诊断文件保存失败");
  // A folder that already has the export's name cannot be replaced by a file, which gives the same
  // error.
  std::filesystem::create_directory(dir / "export.json");
  EXPECT_EQ(export_diagnostics(dir.path(), dir / "export.json").error(), "诊断文件保存失败");
}

}  // namespace
}  // namespace nookling
