/*
 * Runs select_profile over a table of command lines and checks the profile name it returns for
 * each. A name counts only when it stands as its own argument right after the first "--profile"
 * and matches one of the four accepted names exactly, case and spaces included; the other rows
 * expect "default". Each row runs as its own parameterised test, so one failing row does not hide
 * the rest.
 */
#include "src/main/profile.h"

#include <gtest/gtest.h>

namespace nookling {
namespace {

// args is the whole argument list, program path included, and may be empty.
struct ProfileCase {
  std::vector<std::string> args;
  std::string profile;
};

class SelectProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(SelectProfile, PicksTheProfile) {
  EXPECT_EQ(select_profile(GetParam().args), GetParam().profile);
}

// The row passing "default" expects the same result as a refused name, so it cannot tell whether
// "default" is itself an accepted name.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SelectProfile,
    ::testing::Values(
        ProfileCase{{}, "default"},
        ProfileCase{{"nookling"}, "default"},
        ProfileCase{{"nookling", "--profile", "qa-a"}, "qa-a"},
        ProfileCase{{"nookling", "--profile", "qa-b"}, "qa-b"},
        ProfileCase{{"nookling", "--profile", "dev-a"}, "dev-a"},
        ProfileCase{{"nookling", "--profile", "dev-b"}, "dev-b"},
        ProfileCase{{"nookling", "--verbose", "--profile", "dev-b", "extra"}, "dev-b"},
        ProfileCase{{"nookling", "--profile", "QA-A"}, "default"},
        ProfileCase{{"nookling", "--profile", "staging"}, "default"},
        ProfileCase{{"nookling", "--profile", "default"}, "default"},
        ProfileCase{{"nookling", "--profile", ""}, "default"},
        ProfileCase{{"nookling", "--profile"}, "default"},
        ProfileCase{{"nookling", "--profile=qa-a"}, "default"},
        ProfileCase{{"nookling", "--Profile", "qa-a"}, "default"},
        ProfileCase{{"nookling", "-profile", "qa-a"}, "default"},
        ProfileCase{{"nookling", "--profile", "qa-a "}, "default"},
        // Only the first "--profile" is looked at.
        ProfileCase{{"nookling", "--profile", "other", "--profile", "qa-a"}, "default"},
        ProfileCase{{"nookling", "--profile", "qa-b", "--profile", "dev-a"}, "qa-b"},
        // The value of "--profile" is itself "--profile": no acceptable value, search over.
        ProfileCase{{"nookling", "--profile", "--profile", "qa-a"}, "default"},
        // The program path takes part in the search like every other argument.
        ProfileCase{{"--profile", "dev-a"}, "dev-a"}));

}  // namespace
}  // namespace nookling
