/*
 * Works out where the per-user install lies and whether a given program file belongs to it. The
 * answer comes from comparing paths, with only the root looked up on disk.
 */
#include "src/update/user_install.h"

#include <cstdlib>
#include <system_error>

#include "base/architecture.h"

namespace nookling::update {

std::string platform_key() {
  return "linux-" + std::string(processor_architecture()) + "-" + std::string(kPackageKind);
}

std::optional<std::filesystem::path> default_install_root() {
  const char* home = std::getenv("HOME");
  // A relative HOME would make the root depend on the working directory, so it counts as none.
  if (home == nullptr || *home != '/') return std::nullopt;
  return std::filesystem::path(home) / ".local" / "lib" / kProgramName;
}

std::filesystem::path installed_program(const std::filesystem::path& root) {
  return root / "current" / "bin" / kProgramName;
}

std::optional<std::string> user_install_version(const std::filesystem::path& root,
                                                const std::filesystem::path& executable) {
  std::error_code ec;
  // Links in the root are resolved because the executable's path has its links resolved too;
  // otherwise a linked home folder would never match.
  const auto real_root = std::filesystem::canonical(root, ec);
  if (ec || executable.empty()) return std::nullopt;
  const auto relative = executable.lexically_relative(real_root);
  // "<version>/bin/nookling", the version folder a plain name
  auto part = relative.begin();
  // With root /r, "/r/1.2.0/bin/nookling" starts with "1.2.0", while a program outside the root
  // starts with ".." and is refused.
  if (part == relative.end() || part->empty() || *part == "." || *part == ".." || *part == "current") {
    return std::nullopt;
  }
  const std::string version = part->string();
  // Each ++part moves one segment on, and the last test refuses anything deeper.
  if (++part != relative.end() && *part == "bin" && ++part != relative.end() && *part == kProgramName &&
      ++part == relative.end()) {
    return version;
  }
  return std::nullopt;
}

bool runs_from_user_install(const std::filesystem::path& root, const std::filesystem::path& executable) {
  return user_install_version(root, executable).has_value();
}

std::filesystem::path running_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

}  // namespace nookling::update
