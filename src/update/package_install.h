#pragma once
// Installs a verified release package into the per-user install (see user_install.h): unpacks
// it into a new version folder beside the running one, then points "current" at it with one
// rename, so that a reader sees either the old or the new version, never a mix. The previous
// version and the running one stay; older ones are removed.
#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/expected.h"

namespace nookling::update {

// `version` is the verified version; the package's top folder must be "nookling-<version>" and
// hold bin/nookling. Nothing of the running version changes on failure.
// `running` names the running program's version folder, which is kept too.
Status install_package(const std::filesystem::path& archive, const std::filesystem::path& root, std::string_view version,
                       std::chrono::steady_clock::time_point deadline, std::string_view running = {});

// The version "current" points at; empty when there is no such link.
std::string current_version(const std::filesystem::path& root);

}  // namespace nookling::update
