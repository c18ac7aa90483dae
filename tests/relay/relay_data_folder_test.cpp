// The data folder is the relay's user's alone: 0700, and the database with the files SQLite
// keeps beside it 0600, whatever the folder's mode before and the process's umask.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "relay/features.h"
#include "relay/storage/storage.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    set_log_quiet(true);
    parent_ = testing::make_temp_dir();
    dir_ = (fs::path(parent_) / "data").string();
    umask_ = ::umask(022);  // what a manual run usually has
  }
  void TearDown() override {
    ::umask(umask_);
    std::error_code ec;
    fs::remove_all(parent_, ec);
  }

  // Opens the storage and writes, so that the log and its index exist, then checks every mode.
  void expect_private() {
    auto storage = open_storage(dir_);
    ASSERT_TRUE(storage) << storage.error();
    DeviceRow device{"a", std::vector<unsigned char>(32, 7), "hash", "default", 1};
    ASSERT_TRUE(storage.value()->add_device(device));
    EXPECT_EQ(mode_of(dir_), 0700u);
    const std::string file = Storage::file_in(dir_);
    for (const std::string& path : {file, file + "-wal", file + "-shm"}) {
      ASSERT_TRUE(fs::exists(path)) << path;
      EXPECT_EQ(mode_of(path), 0600u) << path;
    }
  }

  std::string parent_, dir_;
  mode_t umask_ = 022;
};

TEST_F(DataFolder, TheFolderAndEveryFileInItArePrivateWhateverTheyWereBefore) {
  struct Case {
    std::string name;
    std::function<void(const std::string& dir)> before;
  };
  const std::vector<Case> cases = {
      {"missing", [](const std::string&) {}},
      {"an open folder", [](const std::string& dir) { fs::create_directory(dir), fs::permissions(dir, fs::perms(0755)); }},
      {"a folder all may write", [](const std::string& dir) { fs::create_directory(dir), fs::permissions(dir, fs::perms(0777)); }},
      {"files of a run that left them readable",
       [](const std::string& dir) {
         ASSERT_TRUE(open_storage(dir));
         fs::permissions(dir, fs::perms(0755));
         const std::string file = Storage::file_in(dir);
         for (const std::string& path : {file, file + "-wal", file + "-shm"}) {
           std::ofstream(path, std::ios::app).flush();  // a log and index left by a killed run
           fs::permissions(path, fs::perms(0644));
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    c.before(dir_);
    expect_private();
  }
}

}  // namespace
}  // namespace nookling::relay
