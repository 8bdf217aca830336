// Keeps a caller that retries a failing call in a tight loop from flooding the log: the first of
// a run of identical failures is logged, then at most one a second, with how many were held back.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace orvix {

class RepeatLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RepeatLimiter(Clock::duration interval = std::chrono::seconds(1)) : interval_(interval) {}

  // Whether the failure `key` is to be logged now. When it is, `heldBack` is how many of the same
  // failure went unlogged since the last time it was.
  bool Admit(uint64_t key, uint64_t& heldBack, Clock::time_point now = Clock::now());
  // A success ends the run: the next failure is logged at once.
  void Reset();

 private:
  const Clock::duration interval_;
  std::mutex mutex_;
  bool active_ = false;
  uint64_t key_ = 0;
  uint64_t heldBack_ = 0;
  Clock::time_point lastLogged_{};
};

}  // namespace orvix
