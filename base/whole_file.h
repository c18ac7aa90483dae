#pragma once
// Whole-file reading and crash-safe replacing: how the program's small JSON files
// (settings.json, diagnostics.json, the diagnostics export) reach the disk.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling {

// The file's whole content, or nullopt when it cannot be read for any reason, including a
// size over `max_bytes` (found before anything is read).
std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes);

// Replaces `path` with exactly `bytes`: they go to a new file in the same folder, which is
// flushed to the disk and then renamed over `path`, so the file holds either its old content
// or the new one, never a part, whenever the process or the machine stops. A file that
// cannot be written in place (read-only, a folder) is refused as an in-place write would be.
// A symbolic link at `path` is replaced by the file; whatever it pointed at is left alone.
// The error is the system's message for the failure (e.g. "Permission denied"); a failed
// replace leaves `path` as it was and no temporary file behind.
Status replace_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nookling
