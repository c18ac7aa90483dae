#pragma once
// The asynchronous runtime: one io_context served by a small pool of worker threads.
// It carries socket_open, the socket tasks and their timers; workers never touch windows:
// they reach them through Shell::dispatch / Shell::emit_to.
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace nookling {

class AsyncRuntime {
 public:
  explicit AsyncRuntime(unsigned workers = 2);
  ~AsyncRuntime();  // stops the context and joins the workers
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  boost::asio::io_context& context() { return context_; }

 private:
  boost::asio::io_context context_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
};

}  // namespace nookling
