/*
 * Runs one io_context on a pool of at least one thread; the work guard keeps idle threads inside
 * run() until destruction.
 */
#include "src/transport/async_runtime.h"

namespace nookling {

AsyncRuntime::AsyncRuntime(unsigned workers) : work_(boost::asio::make_work_guard(context_)) {
  if (workers == 0) workers = 1;
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { context_.run(); });
}

AsyncRuntime::~AsyncRuntime() {
  work_.reset();
  context_.stop();
  for (auto& thread : threads_) thread.join();
}

}  // namespace nookling
