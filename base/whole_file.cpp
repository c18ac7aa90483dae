#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

#include "base/file_descriptor.h"

namespace nookling {
namespace {

Error system_error_text(int code) { return fail(std::system_category().message(code)); }

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

std::string random_suffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

// A file that an in-place write would have refused stays refused: the user may have made
// it read-only on purpose, and a folder or device in its place is not ours to replace.
// A symbolic link is never followed: the link itself is what gets replaced.
int check_writable_in_place(const std::filesystem::path& path, struct stat& existing, bool& exists) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) {
      exists = false;
      return 0;
    }
    return errno;
  }
  FileDescriptor probe(fd);
  if (::fstat(fd, &existing) != 0) return errno;
  if (!S_ISREG(existing.st_mode)) return EINVAL;
  exists = true;
  return 0;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return content;
    content.append(buffer, static_cast<size_t>(got));
    if (content.size() > max_bytes) return std::nullopt;  // it grew while being read
  }
}

Status replace_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  struct stat existing {};
  bool exists = false;
  if (int code = check_writable_in_place(path, existing, exists)) return system_error_text(code);

  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = folder / ("." + path.filename().string() + "." + random_suffix() + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) return system_error_text(errno);
  }
  if (fd < 0) return system_error_text(EEXIST);
  FileDescriptor file(fd);

  auto abandon = [&](int code) {
    file.close();
    ::unlink(temporary.c_str());
    return system_error_text(code);
  };
  // The new file keeps the permissions the old one had.
  if (exists && ::fchmod(file.get(), existing.st_mode & 07777) != 0) return abandon(errno);
  if (int code = write_all(file.get(), bytes)) return abandon(code);
  if (::fsync(file.get()) != 0) return abandon(errno);
  if (file.close() != 0) {
    int code = errno;
    ::unlink(temporary.c_str());
    return system_error_text(code);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(temporary.c_str());
    return system_error_text(code);
  }
  // Make the rename itself durable; the data is already safe, so a failure here is not one.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace nookling
