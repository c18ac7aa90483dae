#pragma once
// The per-user install the updater can replace, and the package that fits it:
//
//   ~/.local/lib/nookling/<version>/      one folder per installed version (bin/nookling, ...)
//   ~/.local/lib/nookling/current         symbolic link to "<version>", switched by rename
//   ~/.local/bin/nookling                 symbolic link to ../lib/nookling/current/bin/nookling
//
// A program running from anywhere else (a system-wide install, a build folder) is not updated
// by the program itself.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nookling::update {

inline constexpr std::string_view kProgramName = "nookling";
// The package kind of the per-user install: a .tar.gz release package.
inline constexpr std::string_view kPackageKind = "tar";

// The manifest's key for this platform and package kind, e.g. "linux-x86_64-tar".
std::string platform_key();

// $HOME/.local/lib/nookling; nullopt without a home folder.
std::optional<std::filesystem::path> default_install_root();

// <root>/current/bin/nookling: what a restart after an install starts.
std::filesystem::path installed_program(const std::filesystem::path& root);

// The version folder's name when `executable` (the running program, links resolved) is
// <root>/<version>/bin/nookling; nullopt when the program runs from anywhere else.
std::optional<std::string> user_install_version(const std::filesystem::path& root,
                                                const std::filesystem::path& executable);
bool runs_from_user_install(const std::filesystem::path& root, const std::filesystem::path& executable);

// The running program's file (/proc/self/exe resolved); empty when it cannot be read.
std::filesystem::path running_executable();

}  // namespace nookling::update
