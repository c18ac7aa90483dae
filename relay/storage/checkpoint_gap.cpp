/*
 * Passes a gap between two threads by moving `phase_` from idle to asked to given and back, under
 * one mutex.
 */
#include "relay/storage/checkpoint_gap.h"

namespace nookling::relay {

void CheckpointGap::give_way(std::chrono::milliseconds most) {
  std::unique_lock lock(mutex_);
  if (phase_ != Phase::asked) return;
  phase_ = Phase::given;
  ++given_;
  changed_.notify_all();
  // On timeout the caller goes on, even if done() has not been called yet.
  if (!changed_.wait_for(lock, most, [this] { return phase_ != Phase::given; })) phase_ = Phase::idle;
}

bool CheckpointGap::ask(std::chrono::milliseconds most) {
  std::unique_lock lock(mutex_);
  phase_ = Phase::asked;
  // If give_way() has already timed out, the phase is idle again and this returns false.
  if (changed_.wait_for(lock, most, [this] { return phase_ != Phase::asked; })) return phase_ == Phase::given;
  phase_ = Phase::idle;  // nothing was opened meanwhile: the lock is free anyway
  return false;
}

void CheckpointGap::done() {
  std::lock_guard lock(mutex_);
  phase_ = Phase::idle;
  changed_.notify_all();
}

std::uint64_t CheckpointGap::given() const {
  std::lock_guard lock(mutex_);
  return given_;
}

}  // namespace nookling::relay
