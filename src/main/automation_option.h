#pragma once
// Whether this instance lets a WebDriver session drive its pages, chosen from the command line.
#include <string>
#include <vector>

namespace nookling {

// True when "--automation" is among the arguments, except as the value of a "--profile" (the
// end-to-end tests ask WebKitWebDriver to start the program with it). Off by default: a program
// started by a user never opens its pages to automation. `args` includes the program path.
bool automation_requested(const std::vector<std::string>& args);

}  // namespace nookling
