#pragma once
// What every command body and handler can reach: the shell, the registered Runtime, the
// asynchronous runtime and the figures' motion state.
#include <memory>

#include "src/transport/async_runtime.h"
#include "src/main/runtime.h"
#include "src/shell/shell.h"

namespace nookling {

class MotionTracker;  // src/main/motion.h

struct App {
  shell::Shell& shell;
  AsyncRuntime& async;
  // Registered by setup; empty before it, when commands that need it fail.
  std::shared_ptr<Runtime> runtime;
  // Started by setup; empty before it, when every figure moves.
  std::shared_ptr<MotionTracker> motion = nullptr;
};

}  // namespace nookling
