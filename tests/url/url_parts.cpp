// Reads the "inputs" array of a JSON file (the one argument) and prints, one JSON object a line,
// how the URL parser reads each text: its parts, or that it is not a URL.
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "src/url/whatwg_url.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: url_parts CORPUS.json\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  if (!file) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  const auto corpus = nlohmann::json::parse(file);
  for (const auto& entry : corpus.at("inputs")) {
    const std::string input = entry.get<std::string>();
    nlohmann::json out{{"input", input}};
    const auto parsed = nookling::url::parse_url(input);
    out["valid"] = parsed.ok();
    if (parsed) {
      const auto& u = parsed.value();
      const auto optional = [](const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); };
      out["scheme"] = u.scheme;
      out["username"] = u.username;
      out["password"] = u.password;
      out["host"] = optional(u.host);
      out["port"] = u.port ? nlohmann::json(*u.port) : nlohmann::json();
      out["path"] = u.path;
      out["query"] = optional(u.query);
      out["fragment"] = optional(u.fragment);
      out["href"] = u.href;
      // A serialised URL must read back as itself, or a stored address could change on reload.
      const auto again = nookling::url::parse_url(u.href);
      out["reads_back"] = again.ok() && again.value().href == u.href;
    } else {
      out["error"] = parsed.error();
    }
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  return 0;
}
