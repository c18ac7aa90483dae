// Writes the fixture web app into the folder given as the only argument.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/config/fixture_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_fixture_dist <dir>\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  // Deletes the whole target folder first, so files of an earlier run cannot end up in the
  // embedded table.
  std::filesystem::remove_all(root);
  for (const auto& [path, bytes] : nookling::config::testing::fixture_files()) {
    // Without its leading slash the path is relative; an absolute one would replace root.
    const auto file = root / std::filesystem::path(path.substr(1));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    // Flushing brings out write errors before success is reported.
    if (!out.flush()) {
      std::cerr << "cannot write " << file << "\n";
      return 1;
    }
  }
  return 0;
}
