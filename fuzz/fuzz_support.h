#pragma once
// What the fuzz targets share: the input as text, and a stop that libFuzzer reports as a crash
// when a property every input must keep is broken.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace nookling::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A broken property: says which, then aborts so that libFuzzer keeps the input.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

// A file or folder of this process's own for the target's scratch data, in memory where the
// system offers it (a target that writes files on every input runs at the disk's pace
// otherwise), removed when the process ends. Keep it in a static.
class ScratchPath {
 public:
  explicit ScratchPath(std::string_view name) {
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    path_ = base / ("nookling-fuzz-" + std::to_string(getpid()) + "-" + std::string(name));
  }
  ~ScratchPath() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchPath(const ScratchPath&) = delete;
  ScratchPath& operator=(const ScratchPath&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace nookling::fuzz
