// Replacing a file whole: a failure part way leaves the old content and no stray file.
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "base/whole_file.h"
#include "tests/support/temp_dir.h"

namespace nookling {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr std::size_t kAny = 1 << 20;

TEST(WholeFile, ReadsWhatWasReplaced) {
  TempDir dir;
  EXPECT_FALSE(read_whole_file(dir / "none", kAny).has_value());
  EXPECT_FALSE(read_whole_file(dir.path(), kAny).has_value());
  const std::string bytes("a\0b\xFF", 4);
  ASSERT_TRUE(replace_whole_file(dir / "f", bytes));
  EXPECT_EQ(read_whole_file(dir / "f", kAny), bytes);
  ASSERT_TRUE(replace_whole_file(dir / "f", ""));
  EXPECT_EQ(read_whole_file(dir / "f", kAny), "");
}

TEST(WholeFile, AFileOverTheLimitIsNotRead) {
  TempDir dir;
  ASSERT_TRUE(replace_whole_file(dir / "f", "12345"));
  EXPECT_EQ(read_whole_file(dir / "f", 5), "12345");
  EXPECT_FALSE(read_whole_file(dir / "f", 4).has_value());
  EXPECT_FALSE(read_whole_file(dir / "f", 0).has_value());
}

// A link in the profile folder must not make the program overwrite a file elsewhere.
TEST(WholeFile, ReplacesASymbolicLinkItselfNeverItsTarget) {
  TempDir dir;
  write_file(dir / "decoy", "the user's own file");
  std::filesystem::create_symlink(dir / "decoy", dir / "settings.json");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.json");

  ASSERT_TRUE(replace_whole_file(dir / "settings.json", "new"));
  ASSERT_TRUE(replace_whole_file(dir / "dangling.json", "new too"));

  EXPECT_EQ(read_file(dir / "decoy"), "the user's own file");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "settings.json"));
  EXPECT_EQ(read_file(dir / "settings.json"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  EXPECT_EQ(read_file(dir / "dangling.json"), "new too");
}

// The process's file size limit makes the write fail part way, as a full disk would.
TEST(WholeFile, AWriteThatFailsPartWayKeepsTheOldFile) {
  TempDir dir;
  auto path = dir / "settings.json";
  std::ofstream(path) << "old content";
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto replaced = replace_whole_file(path, std::string(100000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "File too large");
  EXPECT_EQ(read_file(path), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace nookling
