#pragma once
// Starting the program anew in place of the running process, with the same arguments (the
// profile included).
#include <filesystem>
#include <string>
#include <vector>

#include "base/expected.h"

namespace nookling::update {

// The running process's arguments after the program name (from /proc/self/cmdline).
std::vector<std::string> launch_arguments();

// What a restart starts: the per-user install's "current" program when the running program is
// a per-user install (so that a restart after an install starts the new version), else the
// running program's own file.
std::filesystem::path restart_program(const std::filesystem::path& install_root);

// Replaces the process with `program` run with `arguments`; returns only on failure. Every
// descriptor beyond the standard three is closed in the new program.
Status exec_program(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace nookling::update
