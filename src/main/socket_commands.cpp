// Placeholder until the relay transport lands: the names answer as unknown commands do.
#include "src/main/commands.h"

namespace nookling {

void socket_open(const std::string&, App&, std::shared_ptr<Runtime>, std::function<void(Reply)> reply) {
  reply(fail("Command socket_open not found"));
}
Reply socket_send(const std::string&, Runtime&, const Json&) { return fail("Command socket_send not found"); }
Reply socket_close(const std::string&, Runtime&) { return fail("Command socket_close not found"); }

}  // namespace nookling
