#include "relay/storage/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace nookling::relay {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
// What SQLite keeps beside the database file: the write-ahead log, its index, a rollback journal.
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

Status failed(const std::string& what, const std::string& path) {
  return fail("cannot " + what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

Status make_data_folder_private(const std::string& data_dir, const std::string& database_file) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return fail("cannot create the data directory " + data_dir + ": " + ec.message());
  if (::chmod(data_dir.c_str(), kFolderMode) != 0) return failed("make private the data directory", data_dir);
  // Created here with its mode, not by SQLite with the umask's; an existing one is set to it.
  int fd = ::open(database_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
  if (fd < 0) return failed("open", database_file);
  int changed = ::fchmod(fd, kFileMode);
  ::close(fd);
  if (changed != 0) return failed("make private", database_file);
  for (const char* side : kSideFiles) {
    std::string path = database_file + side;
    if (::chmod(path.c_str(), kFileMode) != 0 && errno != ENOENT) return failed("make private", path);
  }
  return {};
}

}  // namespace nookling::relay
