#pragma once
// What every command body and handler can reach: the shell, the registered Runtime and the
// asynchronous runtime.
#include <memory>

#include "src/main/transport/async_runtime.h"
#include "src/main/runtime.h"
#include "src/shell/shell.h"

namespace nookling {

struct App {
  shell::Shell& shell;
  AsyncRuntime& async;
  // Registered by setup; empty before it, when commands that need it fail.
  std::shared_ptr<Runtime> runtime;
};

}  // namespace nookling
