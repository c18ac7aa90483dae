/*
 * Scans the arguments for an exact match, looking back one place to skip another option's value.
 */
#include "src/main/automation_option.h"

#include <string_view>

namespace nookling {

namespace {

constexpr std::string_view kAutomationOption = "--automation";
constexpr std::string_view kProfileOption = "--profile";

}  // namespace

bool automation_requested(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Testing `i == 0` first keeps args[i - 1] in range.
    if (args[i] == kAutomationOption && (i == 0 || args[i - 1] != kProfileOption)) return true;
  }
  return false;
}

}  // namespace nookling
