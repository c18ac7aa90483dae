#pragma once
// The one door into the GTK main loop: work posted from any thread runs there, in posting order.
#include <deque>
#include <functional>
#include <mutex>

namespace nookling::shell::gtk {

class MainLoopQueue {
 public:
  // Queues `fn` and wakes the default GLib main context. Callable from any thread.
  void post(std::function<void()> fn);

 private:
  static int run_pending(void* self);  // GSourceFunc
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool scheduled_ = false;
};

}  // namespace nookling::shell::gtk
