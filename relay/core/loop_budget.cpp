/*
 * Keeps an account of processor seconds per device that drains as time passes. Nothing drains on a
 * timer: charge() and over() work out through drained() what is left at the moment they ask. A
 * Scope measures the work done during its life and charges it when it ends, so scopes must end on
 * their own thread and in reverse order of their start.
 */
#include "relay/core/loop_budget.h"

#include <time.h>

#include <algorithm>

namespace nookling::relay {

double LoopBudget::thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double LoopBudget::drained(const Account& account, Time now) const {
  double since = std::chrono::duration<double>(now - account.last).count();
  return std::max(0.0, account.seconds - std::max(0.0, since) * allowance_.share);
}

void LoopBudget::charge(const std::string& device, double seconds, Time now) {
  // Counted even when no account is kept, since open scopes subtract what was charged within them.
  charged_ += seconds;
  if (allowance_.share <= 0 || device.empty()) return;
  if (accounts_.size() >= prune_at_) prune(now);
  auto [it, added] = accounts_.try_emplace(device, Account{0, now});
  Account& account = it->second;
  account.seconds = drained(account, now) + seconds;
  // Never moved back, or the same stretch of time would drain the account twice.
  account.last = std::max(account.last, now);
}

bool LoopBudget::over(const std::string& device, Time now) {
  if (allowance_.share <= 0) return false;
  auto it = accounts_.find(device);
  if (it == accounts_.end()) return false;
  double window = std::chrono::duration<double>(allowance_.window).count();
  // With a share of 0.1 and a window of 10 s, a device is over above 1 s.
  return drained(it->second, now) > allowance_.share * window;
}

double LoopBudget::account(const std::string& device, Time now) const {
  auto it = accounts_.find(device);
  return it == accounts_.end() ? 0 : drained(it->second, now);
}

void LoopBudget::prune(Time now) {
  std::erase_if(accounts_, [&](const auto& entry) { return drained(entry.second, now) <= 0; });
  prune_at_ = std::max(kPruneFloor, accounts_.size() * 2);
}

LoopBudget::Scope::Scope(LoopBudget& budget, const std::string& device, double start)
    : budget_(budget), device_(device), outer_(budget.current_), start_(start), charged_at_start_(budget.charged_) {
  budget_.current_ = device_;
}

LoopBudget::Scope::~Scope() {
  // If a scope ran for 5 ms and 2 ms were charged meanwhile, to whichever device, 3 ms remain for
  // its own.
  double within = budget_.charged_ - charged_at_start_;
  double spent = thread_seconds() - start_ - within;
  budget_.charge(device_, std::max(0.0, spent), std::chrono::steady_clock::now());
  budget_.current_ = outer_;
}

}  // namespace nookling::relay
