#include "src/main/automation_option.h"

#include <gtest/gtest.h>

#include "src/main/profile.h"

namespace nookling {
namespace {

struct CommandLine {
  std::vector<std::string> args;
  bool automation;
  std::string profile;
};

class AutomationOption : public ::testing::TestWithParam<CommandLine> {};

// The option and the profile are read independently: neither changes what the other selects.
TEST_P(AutomationOption, IsSeparateFromTheProfile) {
  EXPECT_EQ(automation_requested(GetParam().args), GetParam().automation);
  EXPECT_EQ(select_profile(GetParam().args), GetParam().profile);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, AutomationOption,
    ::testing::Values(
        CommandLine{{"nookling"}, false, "default"},
        CommandLine{{"nookling", "--profile", "qa-a"}, false, "qa-a"},
        // As the end-to-end tests have WebKitWebDriver start the program.
        CommandLine{{"nookling", "--automation", "--profile", "qa-a"}, true, "qa-a"},
        CommandLine{{"nookling", "--profile", "qa-b", "--automation"}, true, "qa-b"},
        // Only the exact spelling counts.
        CommandLine{{"nookling", "--automation=1", "--profile", "qa-a"}, false, "qa-a"},
        CommandLine{{"nookling", "--Automation"}, false, "default"},
        CommandLine{{"nookling", "-automation"}, false, "default"},
        // As the value of "--profile" it is neither a profile nor the option.
        CommandLine{{"nookling", "--profile", "--automation"}, false, "default"},
        CommandLine{{"nookling", "--profile", "--automation", "--automation"}, true, "default"}));

}  // namespace
}  // namespace nookling
