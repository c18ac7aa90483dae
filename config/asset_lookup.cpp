#include "config/asset_lookup.h"

#include "base/percent_encoding.h"
#include "base/utf8.h"

namespace nookling::config {

std::vector<std::string> asset_lookup_candidates(std::string_view request_path) {
  // A fragment never names a file either; a web view does not send one, but a caller might.
  const auto end = request_path.find_first_of("?#");
  std::string path = to_valid_utf8(percent_decode(request_path.substr(0, end)));
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(0, 1, '/');
  return {path, path + ".html", path + "/index.html"};
}

}  // namespace nookling::config
