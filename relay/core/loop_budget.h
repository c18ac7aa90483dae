#pragma once
// Fairness by cost: each device is charged the event loop's time it causes (its requests, the
// `state` and mailbox builds they bring about for it and its partner, its logins), and a device
// that has used more than its share of the thread lately is refused until it is back under.
// It holds for every kind of costly request alike, including those nobody has thought of.
// All calls happen on the event-loop thread.
#include <chrono>
#include <string>
#include <unordered_map>

#include "relay/core/limits.h"

namespace nookling::relay {

class LoopBudget {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // The processor time the calling thread has used, in seconds: what work costs the loop, unlike
  // the elapsed time, which grows when other programs share the machine.
  static double thread_seconds();

  LoopBudget() = default;
  explicit LoopBudget(LoopShare allowance) : allowance_(allowance) {}

  // Adds `seconds` of the loop's time to the device's account, which drains at the share's pace.
  void charge(const std::string& device, double seconds, Time now);
  // True while the device's account holds more than the share of a window: it has used more than
  // its share of the thread lately.
  bool over(const std::string& device, Time now);
  // The device whose request or login runs now, who is charged for what it brings about; empty
  // outside of one.
  const std::string& current() const { return current_; }
  std::size_t accounts() const { return accounts_.size(); }

  // The seconds in the device's account now, for tests.
  double account(const std::string& device, Time now) const;

  // Charges `device` the thread's time from `start` (thread_seconds()) to the scope's end, less
  // what was charged meanwhile directly (builds done within it for the devices that caused
  // them), and makes it `current()` meanwhile.
  class Scope {
   public:
    Scope(LoopBudget& budget, const std::string& device, double start = thread_seconds());
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LoopBudget& budget_;
    std::string device_, outer_;
    double start_;
    double charged_at_start_;
  };

 private:
  struct Account {
    double seconds = 0;  // used and not yet drained
    Time last;
  };
  double drained(const Account& account, Time now) const;
  void prune(Time now);

  LoopShare allowance_ = ConnectionLimits{}.device_loop_budget;
  std::unordered_map<std::string, Account> accounts_;
  std::size_t prune_at_ = kPruneFloor;
  std::string current_;
  double charged_ = 0;  // every charge since the start, so a scope can leave out those within it
  static constexpr std::size_t kPruneFloor = 1024;
};

}  // namespace nookling::relay
