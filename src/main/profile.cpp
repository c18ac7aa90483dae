#include "src/main/profile.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace nookling {

namespace {

constexpr std::string_view kDefaultProfile = "default";
constexpr std::array<std::string_view, 4> kSelectableProfiles = {"qa-a", "qa-b", "dev-a", "dev-b"};

}  // namespace

std::string select_profile(const std::vector<std::string>& args) {
  auto option = std::find(args.begin(), args.end(), "--profile");
  // Only the first "--profile" is looked at, even when its value is unusable.
  if (option == args.end() || std::next(option) == args.end()) return std::string(kDefaultProfile);
  const std::string& value = *std::next(option);
  bool known = std::find(kSelectableProfiles.begin(), kSelectableProfiles.end(), value) != kSelectableProfiles.end();
  return std::string(known ? std::string_view(value) : kDefaultProfile);
}

}  // namespace nookling
