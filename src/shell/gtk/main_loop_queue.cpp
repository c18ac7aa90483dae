#include "src/shell/gtk/main_loop_queue.h"

#include <glib.h>

namespace nookling::shell::gtk {

void MainLoopQueue::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(fn));
  if (!scheduled_) {
    scheduled_ = true;
    // g_idle_add is thread-safe and wakes the main context; one source drains the whole queue,
    // which keeps the order of posts.
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainLoopQueue::run_pending, this, nullptr);
  }
}

int MainLoopQueue::run_pending(void* self_ptr) {
  auto* self = static_cast<MainLoopQueue*>(self_ptr);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self->mutex_);
    batch.swap(self->pending_);
    self->scheduled_ = false;
  }
  for (auto& fn : batch) fn();
  return G_SOURCE_REMOVE;
}

}  // namespace nookling::shell::gtk
