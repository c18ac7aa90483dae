// Placeholder until the panel window commands land.
#include "src/main/commands.h"

namespace nookling {

void open_panel(shell::Shell&) {}
void open_section(shell::Shell&, const std::string&) {}

}  // namespace nookling
