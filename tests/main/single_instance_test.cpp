// One process per profile: the profile's lock in the runtime folder, the hand-over to the
// process that holds it, and a lock that goes with its process.
#include "src/main/single_instance.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nookling::claim_instance;
using nookling::InstanceClaim;
using nookling::testing::TempDir;

// Ample: a hand-over that works answers at once.
constexpr std::chrono::milliseconds kPatience{30000};


InstanceClaim claim(const fs::path& folder, const std::string& profile = "qa-a") {
  auto claimed = claim_instance(folder, profile, kPatience);
  if (!claimed) ADD_FAILURE() << claimed.error();
  return claimed ? std::move(claimed).value() : InstanceClaim{};
}

TEST(SingleInstance, ASecondStartOfTheProfileHandsOverToTheFirst) {
  TempDir temp;
  // Short folder paths and ones too long for a socket address alike.
  for (const fs::path& folder : {temp.path() / "run" / "com.nookling.app",
                                 temp.path() / std::string(120, 'x') / "com.nookling.app"}) {
    auto first = claim(folder);
    ASSERT_TRUE(first.lock) << folder;
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder is private";

    std::atomic<int> shown{0};
    ASSERT_TRUE(first.lock->serve([&shown] { ++shown; }));
    for (int start = 1; start <= 2; ++start) {
      auto later = claim(folder);
      EXPECT_FALSE(later.lock) << "start " << start << " must not run beside the first";
      EXPECT_EQ(shown.load(), start);
    }
  }
}

TEST(SingleInstance, OtherProfilesRunSideBySide) {
  TempDir temp;
  auto a = claim(temp.path(), "qa-a");
  auto b = claim(temp.path(), "qa-b");
  EXPECT_TRUE(a.lock);
  EXPECT_TRUE(b.lock);
}

TEST(SingleInstance, TheLockIsFreeOnceItsHolderIsGone) {
  TempDir temp;
  const auto folder = temp.path() / "run";
  { auto first = claim(folder); ASSERT_TRUE(first.lock); }
  auto again = claim(folder);
  EXPECT_TRUE(again.lock);
}

TEST(SingleInstance, AHolderThatDoesNotAnswerIsAnError) {
  TempDir temp;
  const auto folder = temp.path() / "run";
  auto first = claim(folder);
  ASSERT_TRUE(first.lock);
  // It holds the lock but never serves: a hung instance.
  auto later = claim_instance(folder, "qa-a", std::chrono::milliseconds(300));
  ASSERT_FALSE(later);
  EXPECT_NE(later.error().find("does not answer"), std::string::npos) << later.error();
}

TEST(SingleInstance, AFolderThatIsNotTheUsersOwnIsRefused) {
  TempDir temp;
  std::ofstream(temp.path() / "a-file") << "in the way";
  fs::create_directories(temp.path() / "elsewhere");
  fs::create_symlink(temp.path() / "elsewhere", temp.path() / "a-link");
  for (const auto& folder : {temp.path() / "a-file", temp.path() / "a-link", temp.path() / "a-file" / "run"}) {
    EXPECT_FALSE(claim_instance(folder, "qa-a", kPatience)) << folder;
  }
}

// Across processes, as the program runs: a holder in a child process answers, and when it dies
// without cleaning up (its socket left behind) the next start takes the profile over.
TEST(SingleInstance, AnotherProcessHoldsTheLockUntilItDies) {
  TempDir temp;
  const auto folder = temp.path() / "run";
  int ready[2], shown[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(shown), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto claimed = claim_instance(folder, "qa-a", kPatience);
    if (!claimed || !claimed.value().lock) ::_exit(1);
    int out = shown[1];
    (void)claimed.value().lock->serve([out] { (void)!::write(out, "s", 1); });
    (void)!::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(shown[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child took the lock";

  auto later = claim(folder);
  EXPECT_FALSE(later.lock);
  EXPECT_EQ(::read(shown[0], &byte, 1), 1) << "the holder was asked to show itself";

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(fs::exists(folder / "qa-a.socket")) << "a killed holder leaves its socket";
  auto after = claim(folder);
  EXPECT_TRUE(after.lock);
  ::close(ready[0]);
  ::close(shown[0]);
}

}  // namespace
