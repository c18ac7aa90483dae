#pragma once
// Which window may call which of the shell's own commands ("plugin:<group>|<command>").
// The program's own commands are not listed: their bodies check the caller themselves.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace nookling::config {

// Command name -> labels of the windows admitted to call it.
using ShellCommandTable = std::map<std::string, std::vector<std::string>, std::less<>>;

ShellCommandTable resolved_shell_commands();

// Admits `command` for the window `window_label`, or fails with "Command <command> not allowed by ACL".
Status check_shell_command(const ShellCommandTable& table, std::string_view command, std::string_view window_label);

}  // namespace nookling::config
