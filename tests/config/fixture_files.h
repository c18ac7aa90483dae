#pragma once
// A built web app with awkward content: every byte value, quote and backslash runs, a trigraph-like
// "??/", an empty file, a multi-chunk binary, nested folders, a space and non-ASCII in names.
// write_fixture_dist writes it; the test build embeds it with the real generator.
#include <map>
#include <string>

namespace nookling::config::testing {

inline std::map<std::string, std::string> fixture_files() {
  std::map<std::string, std::string> files;
  files["/index.html"] =
      "<!doctype html><html><head>\n<script type=\"module\" crossorigin src=\"/assets/app.js\"></script>\n"
      "<link rel=\"stylesheet\" href=\"/assets/app.css\"></head><body><div id=\"root\"></div></body></html>\n";
  files["/assets/app.js"] = "console.log(\"?\?/\", '\\\\', \"\\\"\", `?\?=`);\n";
  files["/assets/app.css"] = "body{margin:0}\n";
  std::string all_bytes;
  for (int round = 0; round < 3; ++round) {
    for (int byte = 0; byte < 256; ++byte) all_bytes.push_back(static_cast<char>(byte));
  }
  all_bytes += std::string("\0" "123" "\x01" "7" "\\" "0", 8);  // escapes followed by digits
  files["/assets/all-bytes.bin"] = all_bytes;
  std::string noise;
  std::uint32_t state = 12345;
  for (int i = 0; i < 300000; ++i) {
    state = state * 1664525u + 1013904223u;
    noise.push_back(static_cast<char>(state >> 24));
  }
  files["/assets/noise.png"] = noise;
  files["/assets/empty.json"] = "";
  files["/nested/deep/page.html"] =
      "<!doctype html><script type=\"module\" src=\"/assets/deep.js\"></script><p>deep</p>\n";
  files["/assets/deep.js"] = "export {};\n";
  files["/with space.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  files["/\xE4\xB8\xAD\xE6\x96\x87.txt"] = "\xE4\xB8\xAD\xE6\x96\x87";
  return files;
}

}  // namespace nookling::config::testing
