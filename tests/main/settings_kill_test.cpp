// The program killed in the middle of writing settings.json: whatever instant the kill lands,
// the next start reads one whole record, the one before the write or the one it wrote.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "src/main/runtime.h"
#include "tests/support/temp_dir.h"

namespace nookling {
namespace {

using testing::TempDir;

const std::string kServer = "https://relay.example.org";

Settings version(int n) { return Settings{kServer, n % 2 == 1, n % 2 == 1 ? 0.5 : 0.9, n % 2 == 0}; }

// In a child process: saves the two versions in turn until killed.
[[noreturn]] void save_forever(const std::filesystem::path& path) {
  Runtime runtime(path, "default", version(0));
  for (int n = 0;; ++n) {
    runtime.settings.with([&](Settings& s) { s = version(n); });
    if (!save_settings(runtime)) _exit(3);
  }
}

TEST(SettingsKill, AKillDuringAWriteLeavesOneWholeRecord) {
  TempDir dir;
  const auto path = dir / "settings.json";
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  // A record is in place before the first kill: on a busy machine a writer may be killed before
  // it has written anything, and then the one before must still be read whole.
  {
    Runtime first(path, "default", version(0));
    ASSERT_TRUE(save_settings(first));
  }
  for (int round = 0; round < 25; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(path);
    usleep(static_cast<useconds_t>(2000 + delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status);

    Settings read = load_settings(path);
    EXPECT_EQ(read.server, kServer) << "round " << round;
    const bool odd = read.hidden;
    EXPECT_EQ(read.opacity, odd ? 0.5 : 0.9) << "round " << round;
    EXPECT_EQ(read.interactive, !odd) << "round " << round;
  }
}

}  // namespace
}  // namespace nookling
