#pragma once
// The profile this instance runs under, chosen from the command line.
#include <string>
#include <vector>

namespace nookling {

// "--profile" followed by "qa-a", "qa-b", "dev-a" or "dev-b" selects that profile; everything
// else keeps "default". Only the first "--profile" counts. `args` includes the program path.
std::string select_profile(const std::vector<std::string>& args);

}  // namespace nookling
