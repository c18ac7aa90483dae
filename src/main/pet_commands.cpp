// Placeholder until the pet window commands land: the names answer as unknown commands do.
#include "src/main/commands.h"

namespace nookling {

Reply pet_visible(const std::string&, shell::Shell&, Runtime&, bool) { return fail("Command pet_visible not found"); }
Reply interaction(shell::Shell&, Runtime&, bool) { return fail("Command interaction not found"); }
Reply pet_opacity(shell::Shell&, Runtime&, double) { return fail("Command pet_opacity not found"); }
Reply pet_menu(const std::string&, shell::Shell&, double, double) { return fail("Command pet_menu not found"); }

}  // namespace nookling
