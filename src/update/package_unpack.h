#pragma once
// Unpacks a release package (.tar.gz) safely: only regular files, folders and symbolic links
// that stay inside the target; no absolute names, no "..", nothing written through a link, no
// hard links, devices or pipes, no NUL inside a name or link; permissions limited to rwxr-xr-x;
// bounded in size, count and time. Any refusal stops the whole unpacking with an error.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/expected.h"

namespace nookling::update {

// The unpacked files of a package together: a release is a few MB, so this leaves it room to
// grow while a compressed bomb stops long before it fills the disk.
inline constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{512} << 20;

struct UnpackLimits {
  std::uint64_t max_bytes = kMaxUnpackedBytes;
  std::size_t max_entries = 100'000;
  // Checked before every entry and while an entry's data is written.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// Unpacks `archive` into the existing empty folder `target`. Every entry must lie under the one
// top folder `top` (e.g. "nookling-0.9.0"), which is dropped: "nookling-0.9.0/bin/nookling"
// becomes <target>/bin/nookling.
Status unpack_package(const std::filesystem::path& archive, const std::filesystem::path& target, std::string_view top,
                      const UnpackLimits& limits);

}  // namespace nookling::update
