// Unpacking on a clock the test turns: the deadline holds inside an entry too, not only between
// entries, so one large file cannot outlast it.
#include "src/update/package_unpack.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/update/test_release.h"

namespace nookling::update {
namespace {

namespace fs = std::filesystem;

TEST(PackageUnpack, StopsAtItsDeadlineWhileAnEntryIsWritten) {
  testing::TempDir dir;
  const fs::path archive = dir / "package.tar.gz";
  const fs::path target = dir / "unpacked";
  fs::create_directory(target);
  testing::TarEntry large;
  large.name = "nookling-0.9.0/share/large";
  large.zeros = std::uint64_t{8} << 20;
  testing::write_file(archive, testing::make_tar_gz({{"nookling-0.9.0/bin/nookling", '0', "#!/bin/sh\n", "", 0755}, large}));

  // Each reading of the clock moves it on by a second; the deadline falls well inside "large".
  const auto start = std::chrono::steady_clock::time_point{};
  int readings = 0;
  UnpackLimits limits;
  limits.now = [&] { return start + std::chrono::seconds(++readings); };
  limits.deadline = start + std::chrono::seconds(10);

  auto unpacked = unpack_package(archive, target, "nookling-0.9.0", limits);
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error(), "timed out");
  EXPECT_LT(fs::file_size(target / "share" / "large"), large.zeros);  // it stopped inside the entry
}

}  // namespace
}  // namespace nookling::update
