// Installing a package into a per-user install on a temporary folder: the new version beside
// the old, the "current" switch, and every hostile entry refused with nothing switched.
#include "src/update/package_install.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "base/architecture.h"
#include "src/update/package_unpack.h"
#include "src/update/process_restart.h"
#include "src/update/user_install.h"
#include "tests/support/temp_dir.h"
#include "tests/update/test_release.h"

namespace nookling::update {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;

// install_package() takes a point in time, not a duration; the latest one the clock can express
// never passes during a test.
const auto kNoDeadline = std::chrono::steady_clock::time_point::max();

// One way for a package to be refused, with the error it gives.
struct RefusalCase {
  const char* name;
  std::vector<TarEntry> entries;
  std::string error;
};

class PackageInstall : public ::testing::Test {
 protected:
  PackageInstall() {
    fs::create_directories(root_ / "0.8.4" / "bin");
    testing::write_file(root_ / "0.8.4" / "bin" / "nookling", "old");
    // The link's target is relative to the root, so it reads back as plain "0.8.4" in
    // root_entries().
    fs::create_directory_symlink("0.8.4", root_ / "current");
  }
  // Overwrites the same package file on each call, so one test can install several packages in a
  // row.
  Status install(const std::string& package_bytes, const std::string& version = "0.9.0") {
    testing::write_file(package_, package_bytes);
    return install_package(package_, root_, version, kNoDeadline);
  }
  // Each package refused with its error, and nothing of it left in the root.
  template <std::size_t N>
  void expect_refused(const RefusalCase (&cases)[N]) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      auto installed = install(testing::make_tar_gz(c.entries));
      ASSERT_FALSE(installed);
      EXPECT_EQ(installed.error(), c.error);
      // Compares the whole listing, so a half-unpacked folder or a temporary link left behind
      // fails as well as a switched "current".
      EXPECT_EQ(root_entries(), (std::set<std::string>{"0.8.4", "current -> 0.8.4"}));
    }
  }
  // The root's entries, links shown with their target.
  std::set<std::string> root_entries() const {
    // A set, because directory iteration has no fixed order.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      const std::string name = entry.path().filename().string();
      // is_symlink() looks at the link itself and read_symlink() returns its stored text, so a
      // link is listed as "current -> 0.9.0" without being followed.
      names.insert(entry.is_symlink() ? name + " -> " + fs::read_symlink(entry.path()).string() : name);
    }
    return names;
  }

  testing::TempDir dir_;
  fs::path root_ = dir_ / "lib-nookling";
  fs::path package_ = dir_ / "package.tar.gz";
};

TEST_F(PackageInstall, UnpacksBesideTheRunningVersionAndSwitchesCurrent) {
  ASSERT_TRUE(install(testing::make_release_package("0.9.0")));
  EXPECT_EQ(root_entries(), (std::set<std::string>{"0.8.4", "0.9.0", "current -> 0.9.0"}));
  EXPECT_EQ(testing::read_file(installed_program(root_)), "#!/bin/sh\necho 0.9.0\n");
  struct stat info {};
  ASSERT_EQ(::stat(installed_program(root_).c_str(), &info), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so the check also fails if
  // one of those was set.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(testing::read_file(root_ / "current" / "share" / "nookling" / "README"), "Nookling 0.9.0\n");
  EXPECT_EQ(current_version(root_), "0.9.0");

  // The next install keeps the previous version and drops the one before it.
  ASSERT_TRUE(install(testing::make_release_package("1.0.0"), "1.0.0"));
  EXPECT_EQ(root_entries(), (std::set<std::string>{"0.9.0", "1.0.0", "current -> 1.0.0"}));
}

TEST_F(PackageInstall, KeepsTheRunningVersionWhereverCurrentPoints) {
  ASSERT_TRUE(install(testing::make_release_package("0.9.0")));
  testing::write_file(package_, testing::make_release_package("1.0.0"));
  // "current" already points to 0.9.0 while 0.8.4 is named as running. As the previous test shows,
  // a second install otherwise drops 0.8.4; the last argument keeps it, so three versions remain.
  ASSERT_TRUE(install_package(package_, root_, "1.0.0", kNoDeadline, "0.8.4"));
  EXPECT_EQ(root_entries(), (std::set<std::string>{"0.8.4", "0.9.0", "1.0.0", "current -> 1.0.0"}));
  testing::write_file(package_, testing::make_release_package("0.8.4"));
  EXPECT_FALSE(install_package(package_, root_, "0.8.4", kNoDeadline, "0.8.4"));  // the running version itself
}

TEST_F(PackageInstall, RefusesHostileEntriesAndLeavesTheRunningVersionCurrent) {
  const std::string top = "nookling-0.9.0/";
  // Comes first in the cases below except "no program", so those packages cannot be refused merely
  // for lacking the program.
  const TarEntry program{top + "bin/nookling", '0', "#!/bin/sh\n", "", 0755};
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
  };
  // The type characters are tar's: '0' file, '1' hard link, '2' symbolic link, '3' character
  // device, '6' pipe. In "a link to a link's parent", "here/.." looks like the top folder if
  // shortened as text, but "here" leads to the top folder itself, so following it and then ".."
  // lands outside. The 120-letter name exceeds the 100 bytes of a tar header's name field, so the
  // climb arrives through a long name.
  const Case cases[] = {
      {"an absolute name", {program, {"/tmp/evil", '0', "x"}}},
      {"a climb out", {program, {top + "../evil", '0', "x"}}},
      {"a climb out inside the name", {program, {top + "bin/../../evil", '0', "x"}}},
      {"an entry beside the top folder", {program, {"other/evil", '0', "x"}}},
      {"a link out by an absolute target", {program, {top + "etc", '2', "", "/etc"}}},
      {"a link out by climbing", {program, {top + "bin/up", '2', "", "../../.."}}},
      {"a link to a link's parent", {program, {top + "here", '2', "", "."}, {top + "out", '2', "", "here/.."}}},
      {"a file written through a link", {program, {top + "lib", '2', "", "bin"}, {top + "lib/nookling2", '0', "x"}}},
      {"a file replacing the program", {program, {top + "bin/nookling", '0', "again"}}},
      {"a hard link", {program, {top + "bin/hard", '1', "", top + "bin/nookling"}}},
      {"a character device", {program, {top + "null", '3', ""}}},
      {"a pipe", {program, {top + "fifo", '6', ""}}},
      {"a long name climbing out",
       {program, {top + std::string(120, 'a') + "/../../../evil", '0', "x"}}},
      {"no program", {{top + "bin/other", '0', "x", "", 0755}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto installed = install(testing::make_tar_gz(c.entries));
    EXPECT_FALSE(installed);
    EXPECT_EQ(root_entries(), (std::set<std::string>{"0.8.4", "current -> 0.8.4"}));
    // The listing above covers the root itself; these two look one and two levels above it, where
    // a climbing entry could have landed.
    EXPECT_FALSE(fs::exists(dir_ / "evil"));
    EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "evil"));
  }
}

TEST_F(PackageInstall, RefusesANulInsideANameOrLink) {
  const std::string top = "nookling-0.9.0/";
  const TarEntry program{top + "bin/nookling", '0', "#!/bin/sh\n", "", 0755};
  // What the checks read past the NUL, the file system would never see: "up" -> "..".
  const std::string cut_link("..\0x", 4);
  const std::string cut_name = top + std::string("share/a\0b", 9);
  // Both long-name formats are tried because they carry names and link targets outside the fixed
  // header fields, where a NUL can sit in the middle. The error prints it as \0.
  const RefusalCase cases[] = {
      {"a pax link target", {program, {top + "up", '2', "", cut_link, 0644, testing::LongNames::Pax}},
       "refused entry \"nookling-0.9.0/up\": its name or link holds a NUL byte"},
      {"a pax path", {program, {cut_name, '0', "x", "", 0644, testing::LongNames::Pax}},
       "refused entry \"nookling-0.9.0/share/a\\0b\": its name or link holds a NUL byte"},
      {"a GNU long link", {program, {top + "up", '2', "", cut_link, 0644, testing::LongNames::Gnu}},
       "refused entry \"nookling-0.9.0/up\": its name or link holds a NUL byte"},
      {"a GNU long name", {program, {cut_name, '0', "x", "", 0644, testing::LongNames::Gnu}},
       "refused entry \"nookling-0.9.0/share/a\\0b\": its name or link holds a NUL byte"},
  };
  expect_refused(cases);
}

TEST_F(PackageInstall, RefusesAPackageThatUnpacksPastItsBound) {
  const std::string top = "nookling-0.9.0/";
  const TarEntry program{top + "bin/nookling", '0', "#!/bin/sh\n", "", 0755};
  // Describes a file by its number of zero bytes, so the test need not hold content of that size
  // in a string.
  const auto zeros = [&](const std::string& name, std::uint64_t count) {
    TarEntry entry;
    entry.name = top + name;
    entry.zeros = count;
    return entry;
  };
  // The second case shows that the bound applies to the sum: its file is exactly
  // kMaxUnpackedBytes, and the 10 bytes of the program before it push the total over.
  const RefusalCase cases[] = {
      {"one file past the bound", {program, zeros("share/bomb", kMaxUnpackedBytes + 1)},
       "refused entry \"nookling-0.9.0/share/bomb\": the package unpacks too large"},
      {"files past the bound together (this one alone would fit)",
       {program, zeros("share/more", kMaxUnpackedBytes)},
       "refused entry \"nookling-0.9.0/share/more\": the package unpacks too large"},
  };
  expect_refused(cases);
}

TEST_F(PackageInstall, RefusesBrokenPackagesAndTheWrongVersionFolder) {
  // 2048 zero bytes are four empty tar blocks, with no gzip header in front.
  const std::string not_gzip(2048, '\0');
  // A gzip header takes at least 10 bytes, so 60 bytes keep it intact and break off in the data
  // after it.
  const std::string truncated = testing::make_release_package("0.9.0").substr(0, 60);
  // In the last case the package matches the version asked for, so it can only be refused because
  // 0.8.4 is the version already in use.
  for (const auto& [name, bytes, version] : {std::tuple{"another version's package", testing::make_release_package("0.9.1"), "0.9.0"},
                                             std::tuple{"a plain tar", not_gzip, "0.9.0"},
                                             std::tuple{"a truncated package", truncated, "0.9.0"},
                                             std::tuple{"the running version", testing::make_release_package("0.8.4"), "0.8.4"}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(install(bytes, version));
    EXPECT_EQ(root_entries(), (std::set<std::string>{"0.8.4", "current -> 0.8.4"}));
  }
}

TEST_F(PackageInstall, StopsAtItsDeadline) {
  testing::write_file(package_, testing::make_release_package("0.9.0"));
  // A deadline already one second past makes the timeout certain without any waiting. The package
  // is one that installs in the tests above, so only the deadline can stop it.
  auto installed = install_package(package_, root_, "0.9.0", std::chrono::steady_clock::now() - std::chrono::seconds(1));
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "timed out");
  EXPECT_EQ(root_entries(), (std::set<std::string>{"0.8.4", "current -> 0.8.4"}));
}

TEST(UserInstall, KnowsWhenTheProgramRunsFromIt) {
  testing::TempDir dir;
  const fs::path root = dir / "nookling";
  fs::create_directories(root / "0.8.4" / "bin");
  // The temporary folder may itself be reached through a link, so the program paths are built on
  // the resolved root. canonical() needs an existing path, hence the folders created first.
  const fs::path real_root = fs::canonical(root);
  EXPECT_TRUE(runs_from_user_install(root, real_root / "0.8.4" / "bin" / "nookling"));
  // Only <root>/<version>/bin/nookling counts. The others lie elsewhere, lack "bin" or the
  // version, go one level too deep, are empty, or go through "current", which a resolved program
  // path would not contain.
  for (const fs::path& elsewhere : {fs::path("/usr/bin/nookling"), real_root / "0.8.4" / "nookling",
                                    real_root / "current" / "bin" / "nookling", real_root / "bin" / "nookling",
                                    real_root / "0.8.4" / "bin" / "nookling" / "x", fs::path()}) {
    EXPECT_FALSE(runs_from_user_install(root, elsewhere)) << elsewhere;
  }
  EXPECT_FALSE(runs_from_user_install(dir / "missing", real_root / "0.8.4" / "bin" / "nookling"));
  EXPECT_EQ(platform_key(), "linux-" + std::string(processor_architecture()) + "-tar");
}

TEST(Restart, StartsTheProgramAgainWithTheSameArguments) {
  testing::TempDir dir;
  // The test program runs from no per-user install: a restart would start its own file.
  EXPECT_EQ(restart_program(dir / "nookling"), running_executable());
  const auto argv = ::testing::internal::GetArgvs();
  // gtest's copy of the command line starts with the program name, which launch_arguments() leaves
  // out.
  EXPECT_EQ(launch_arguments(), std::vector<std::string>(argv.begin() + 1, argv.end()));

  const fs::path program = dir / "program";
  const fs::path written = dir / "arguments";
  // Writes each argument on a line of its own, so "two words" staying on one line shows that
  // arguments are passed on unsplit.
  testing::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + written.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  // A successful exec replaces the whole process, so it runs in a child. If it returns, _exit(3)
  // ends the child without running the test program's exit handlers, and the parent sees a status
  // other than 0.
  const pid_t child = ::fork();
  if (child == 0) {
    (void)exec_program(program, {"--profile", "qa-a", "two words"});
    ::_exit(3);
  }
  int status = 0;
  // Waiting also makes sure the script has finished writing before its output is read.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(testing::read_file(written), "--profile\nqa-a\ntwo words\n");

  // Can be called without a fork, because an exec that fails returns to its caller.
  auto failed = exec_program(dir / "missing", {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "No such file or directory");
}

}  // namespace
}  // namespace nookling::update
