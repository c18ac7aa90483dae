// Writing settings.json: the whole record, compactly, replacing the file in one step.
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "src/main/runtime.h"
#include "tests/support/temp_dir.h"

namespace nookling {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Directory iteration has no specified order, so the names are sorted to make lists comparable.
// Only the top level is listed, but that includes any temporary file a save leaves there.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The settings are server, hidden, opacity and interactive, in that order; the tests' expected
// JSON relies on these values.
Runtime runtime_at(const std::filesystem::path& path) {
  return Runtime(path, "default", Settings{"https://example.org", false, 1.0, true});
}

TEST(SaveSettings, WritesTheCurrentRecordAndCreatesTheFile) {
  TempDir dir;
  auto runtime = runtime_at(dir / "settings.json");
  // Changed after construction, so the 0.8 in the file shows that the save takes the current
  // record, not the initial one.
  runtime.settings.with([](Settings& s) { s.opacity = 0.8; });
  ASSERT_TRUE(save_settings(runtime));
  EXPECT_EQ(read_file(dir / "settings.json"),
            R"({"server":"https://example.org","hidden":false,"opacity":0.8,"interactive":true})");
  // Exactly one name in the folder means that no helper file is left behind.
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(SaveSettings, ReplacesALongerFileWhole) {
  TempDir dir;
  auto path = dir / "settings.json";
  // The temporary stream closes at the end of this statement, so all 4098 bytes are on disk before
  // the save. Overwriting in place without truncating would leave old bytes after the record.
  std::ofstream(path) << std::string(4096, ' ') << "{}";
  auto runtime = runtime_at(path);
  ASSERT_TRUE(save_settings(runtime));
  EXPECT_EQ(read_file(path), R"({"server":"https://example.org","hidden":false,"opacity":1.0,"interactive":true})");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(SaveSettings, KeepsTheFilePermissions) {
  TempDir dir;
  auto path = dir / "settings.json";
  std::ofstream(path) << "{}";
  // Owner read and write only. A save that puts a new file in place has to carry these bits over
  // rather than take the process's default ones.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto runtime = runtime_at(path);
  ASSERT_TRUE(save_settings(runtime));
  // The mask leaves just the read, write and execute bits for the comparison.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A link in the profile folder never steers the write to another file.
TEST(SaveSettings, ReplacesASymbolicLinkNotItsTarget) {
  TempDir dir;
  std::filesystem::create_directory(dir / "elsewhere");
  std::ofstream(dir / "elsewhere" / "decoy") << "not ours";
  std::filesystem::create_symlink(dir / "elsewhere" / "decoy", dir / "settings.json");
  auto runtime = runtime_at(dir / "settings.json");
  ASSERT_TRUE(save_settings(runtime));
  // The link itself must be gone and a regular file must hold the record; the checks below show
  // that the old target kept its content.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "settings.json"));
  EXPECT_EQ(read_file(dir / "settings.json"),
            R"({"server":"https://example.org","hidden":false,"opacity":1.0,"interactive":true})");
  EXPECT_EQ(read_file(dir / "elsewhere" / "decoy"), "not ours");
}

// Each case leaves a folder that cannot take the file; the error is the system's text and
// nothing on disk changes.
TEST(SaveSettings, UnwritablePlacesGiveTheSystemErrorAndChangeNothing) {
  // prepare builds the obstacle inside a fresh folder and returns the path to save to.
  struct Case {
    const char* name;
    std::function<std::filesystem::path(const TempDir&)> prepare;  // returns the settings path
    const char* error;
  };
  const Case cases[] = {
      {"folder in place of the file",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir / "settings.json");
         return dir / "settings.json";
       },
       "Is a directory"},
      {"missing data folder", [](const TempDir& dir) { return dir / "gone" / "settings.json"; },
       "No such file or directory"},
      {"file in place of the data folder",
       [](const TempDir& dir) {
         // A regular file stands where a folder is needed, so the path below it cannot be
         // resolved.
         std::ofstream(dir / "profile") << "x";
         return dir / "profile" / "settings.json";
       },
       "Not a directory"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto path = c.prepare(dir);
    // Taken after prepare, so the obstacle belongs to the baseline and only what the save adds or
    // removes would show.
    auto before = folder_names(dir.path());
    auto runtime = runtime_at(path);
    auto saved = save_settings(runtime);
    // The assertion ends the whole test on an unexpected success, before error() is asked of a
    // result that has none.
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.error(), c.error) << c.name;
    EXPECT_EQ(folder_names(dir.path()), before) << c.name;
  }
}

// Permission bits bind only processes without the file-owner override; as root they are
// not a way to make a file unwritable.
TEST(SaveSettings, ReadOnlyFileOrFolderGivesPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root";
  TempDir dir;
  auto path = dir / "settings.json";
  std::ofstream(path) << "old";
  // The folder is still writable here, and renaming over a file needs write permission on the
  // folder only. The save must therefore respect the file's own bits to be refused.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  auto runtime = runtime_at(path);
  auto saved = save_settings(runtime);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Permission denied");
  EXPECT_EQ(read_file(path), "old");

  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  // Now the roles are swapped: the file is writable and the folder is not. Read and execute stay
  // on the folder so that the file in it can still be opened for the check below.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  saved = save_settings(runtime);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Permission denied");
  EXPECT_EQ(read_file(path), "old");
}

TEST(SaveSettings, AFailedSaveKeepsTheRecordInMemory) {
  TempDir dir;
  auto runtime = runtime_at(dir / "missing" / "settings.json");
  // hidden starts as false, so finding true after the failed save shows that the change was not
  // rolled back.
  runtime.settings.with([](Settings& s) { s.hidden = true; });
  ASSERT_FALSE(save_settings(runtime));
  EXPECT_TRUE(runtime.settings.get().hidden);
}

}  // namespace
}  // namespace nookling
