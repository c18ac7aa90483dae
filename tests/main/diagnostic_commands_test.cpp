// The bodies of diagnostic_record and diagnostic_export: caller rule, data folder, desktop.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/diagnostics/diagnostics_log.h"
#include "src/main/commands.h"
#include "tests/support/headless_shell.h"
#include "tests/support/temp_dir.h"

namespace nookling {
namespace {

using testing::HeadlessShell;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The data and desktop folders are separate, so a test can tell which one a command wrote to. The
// desktop of the shell stays unset until a test assigns it, and the export test without a desktop
// relies on that.
class DiagnosticCommandsTest : public ::testing::Test {
 protected:
  TempDir data;
  TempDir desktop;
  HeadlessShell shell;
  // The settings file itself is never created here. Only its path matters, because the log is
  // expected in the same folder, as diagnostics.json.
  Runtime runtime{data / "settings.json", "default", Settings{}};
};

// A successful record replies with JSON null and leaves an array in the file, with one entry for
// one call.
TEST_F(DiagnosticCommandsTest, RecordWritesBesideTheSettingsFile) {
  auto reply = diagnostic_record("manager", runtime, "NETWORK_ERROR", std::nullopt);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(reply.value().is_null());
  auto log = nlohmann::json::parse(read_file(data / "diagnostics.json"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["code"], "NETWORK_ERROR");
}

TEST_F(DiagnosticCommandsTest, OnlyTheSessionWindowMayRecordOrExport) {
  // With a usable desktop in place, a refused export can only be due to the caller.
  shell.desktop = desktop.path();
  // The name must match exactly, including case. The explicit length 9 keeps the embedded NUL and
  // the x after it, so a comparison that stopped at the NUL would wrongly take this caller for
  // "manager".
  for (const std::string& caller :
       {std::string("panel"), std::string("pet"), std::string("Manager"), std::string("manager\0x", 9), std::string()}) {
    EXPECT_EQ(diagnostic_record(caller, runtime, "APP_START", std::nullopt).error(), "此窗口无权限");
    EXPECT_EQ(diagnostic_export(caller, shell, runtime).error(), "此窗口无权限");
  }
  // Both folders stay empty, so the caller is checked before anything is written.
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
  EXPECT_TRUE(std::filesystem::is_empty(desktop.path()));
}

TEST_F(DiagnosticCommandsTest, RecordPassesTheLogsErrorsOn) {
  EXPECT_EQ(diagnostic_record("manager", runtime, "app_start", std::nullopt).error(), "无效诊断类型");
  // The folder "gone" does not exist and the command does not create it, so the save fails.
  Runtime nowhere{data / "gone" / "settings.json", "default", Settings{}};
  EXPECT_EQ(diagnostic_record("manager", nowhere, "APP_START", std::nullopt).error(), "诊断文件保存失败");
}

TEST_F(DiagnosticCommandsTest, ExportWritesToTheDesktopAndRepliesWithThePath) {
  shell.desktop = desktop.path();
  ASSERT_TRUE(diagnostic_record("manager", runtime, "APP_START", std::nullopt));
  // The name of the export holds whole seconds. Reading the clock on both sides gives an inclusive
  // range, and all three values are equal when the call stays within one second.
  auto before = diagnostics::unix_seconds(std::chrono::system_clock::now());
  auto reply = diagnostic_export("manager", shell, runtime);
  auto after = diagnostics::unix_seconds(std::chrono::system_clock::now());
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_TRUE(reply.value().is_string());
  std::filesystem::path path = reply.value().get<std::string>();
  EXPECT_EQ(path.parent_path(), desktop.path());
  const std::string name = path.filename().string();
  const std::string prefix = "桌宠诊断-";
  ASSERT_TRUE(name.starts_with(prefix) && name.ends_with(".json")) << name;
  // Sizes count bytes: the prefix takes 4 * 3 + 1 = 13 in UTF-8 and ".json" takes 5. A name with
  // ten digits has 28 bytes, which leaves 28 - 13 - 5 = 10 for the number.
  auto secs = std::stoull(name.substr(prefix.size(), name.size() - prefix.size() - 5));
  EXPECT_GE(secs, before);
  EXPECT_LE(secs, after);
  auto exported = nlohmann::json::parse(read_file(path));
  EXPECT_EQ(exported["logs"].size(), 1u);
  EXPECT_EQ(exported["version"], diagnostics::version());
}

TEST_F(DiagnosticCommandsTest, ExportWithoutADesktopOrWithAnUnwritableOne) {
  // This call must come before the assignment below, while the shell still has no desktop to
  // offer.
  EXPECT_EQ(diagnostic_export("manager", shell, runtime).error(), "无法打开桌面");
  shell.desktop = desktop / "missing";
  EXPECT_EQ(diagnostic_export("manager", shell, runtime).error(), "诊断文件保存失败");
}

TEST_F(DiagnosticCommandsTest, ExportRepliesWithValidUnicodeForAnyPath) {
  // A stray byte and a cut-off character: each becomes one replacement character.
  std::filesystem::path odd = desktop / "desk\xFFtop\xE6\x96";
  // This needs a file system that accepts names which are not valid UTF-8.
  std::filesystem::create_directory(odd);
  shell.desktop = odd;
  auto reply = diagnostic_export("manager", shell, runtime);
  ASSERT_TRUE(reply) << reply.error();
  auto text = reply.value().get<std::string>();
  // EF BF BD is U+FFFD in UTF-8. The slash after the second one shows that the cut-off character
  // gave one replacement, not one for each of its two bytes.
  EXPECT_NE(text.find("desk\xEF\xBF\xBDtop\xEF\xBF\xBD/"), std::string::npos) << text;
  // The file lies in the folder with the raw bytes, so only the text of the reply is altered, not
  // the path used for writing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(odd), {}), 1);
}

}  // namespace
}  // namespace nookling
