#pragma once
// The program's command handler: recognises the seventeen command names, takes each argument
// from the call by key, runs the body and sends its one reply. Returns false for any other
// name, which the shell then rejects as not found.
#include "src/main/app.h"
#include "src/shell/shell.h"

namespace nookling {

bool handle_invoke(App& app, shell::CommandCall call);

}  // namespace nookling
