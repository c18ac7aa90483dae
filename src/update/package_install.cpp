/*
 * Turns a package archive into the version that "current" points at. install_package unpacks into
 * a staging folder, checks the program in it, flushes to disk, renames staging to the version
 * folder and only then swaps the link, so a failure before the swap leaves "current" as it was.
 * Old versions are cleared last.
 */
#include "src/update/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <system_error>

#include "config/semantic_version.h"
#include "src/update/package_unpack.h"
#include "src/update/user_install.h"

namespace nookling::update {
namespace {

namespace fs = std::filesystem;

// Version folders other than those kept; only names that read as versions.
void remove_older_versions(const fs::path& root, std::initializer_list<std::string_view> keep) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) != keep.end() || !config::parse_semantic_version(name)) continue;
    // is_directory follows links, so links are ruled out first and a link with a version name
    // stays.
    if (!entry.is_symlink(ec) && entry.is_directory(ec)) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

// Reads the link's text without resolving it; install_package writes the bare version there, so
// the text is the version.
std::string current_version(const fs::path& root) {
  std::error_code ec;
  const auto target = fs::read_symlink(root / "current", ec);
  return ec ? std::string() : target.string();
}

Status install_package(const fs::path& archive, const fs::path& root, std::string_view version,
                       std::chrono::steady_clock::time_point deadline, std::string_view running) {
  if (!config::parse_semantic_version(version)) return fail("not a version: " + std::string(version));
  const std::string previous = current_version(root);
  // The folder of this version is deleted further down, so it must not be one in use.
  if (previous == version || running == version) return fail("version " + std::string(version) + " is in use");
  const std::string pid = std::to_string(::getpid());
  // Staging sits under the root so that it can be renamed into place; the process id keeps two
  // updaters apart.
  const fs::path staging = root / (".incoming-" + std::string(version) + "-" + pid);
  const fs::path folder = root / std::string(version);
  const fs::path next_link = root / (".current-" + pid);
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (::mkdir(staging.c_str(), 0755) != 0) return fail("cannot create " + staging.string());

  UnpackLimits limits;
  limits.deadline = deadline;
  const auto discard = [&](const std::string& why) {
    fs::remove_all(staging, ec);
    return fail(why);
  };
  if (auto unpacked = unpack_package(archive, staging, std::string(kProgramName) + "-" + std::string(version), limits);
      !unpacked) {
    return discard(unpacked.error());
  }
  struct stat program {};
  const fs::path program_path = staging / "bin" / kProgramName;
  // lstat does not follow links, so a program entry that is itself a link is refused too.
  if (::lstat(program_path.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || !(program.st_mode & S_IXUSR)) {
    return discard("the package holds no bin/" + std::string(kProgramName));
  }
  if (std::chrono::steady_clock::now() > deadline) return discard("timed out");

  // The new files reach the disk before "current" can point at them.
  if (const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
  // A folder of this version left by an earlier attempt is not in use ("current" is elsewhere).
  fs::remove_all(folder, ec);
  if (::rename(staging.c_str(), folder.c_str()) != 0) return discard("cannot move the new version into place");
  fs::remove(next_link, ec);
  // symlink cannot replace an existing name, so the link is made beside "current" and renamed over
  // it in one step. Its target is relative to the root.
  if (::symlink(std::string(version).c_str(), next_link.c_str()) != 0 ||
      ::rename(next_link.c_str(), (root / "current").c_str()) != 0) {
    fs::remove(next_link, ec);
    fs::remove_all(folder, ec);
    return fail("cannot switch to the new version");
  }
  // `previous` was read before the swap; an empty name in the list matches no folder.
  remove_older_versions(root, {version, previous, running});
  return {};
}

}  // namespace nookling::update
