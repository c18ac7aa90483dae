#pragma once
// Accelerators as the menus write them ("CmdOrCtrl+Shift+P") in GTK's notation ("<Primary><Shift>p").
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling::shell::gtk {

Expected<std::string> to_gtk_accelerator(std::string_view accelerator);

}  // namespace nookling::shell::gtk
