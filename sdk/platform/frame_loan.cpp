/*
 * Tracks the one lent frame with its deadline and a process-wide token. Return ends the loan on a
 * matching token and wakes Settle; Reclaim ends a loan whose time is over.
 */
#include "platform/frame_loan.h"

#include <atomic>

namespace {

std::atomic<uint64_t> lastToken{0};

}  // namespace

uint64_t FrameLoan::Lend(std::chrono::milliseconds hold) {
  out_ = true;
  hold_ = hold;
  due_ = Clock::now() + hold;
  // The +1 makes the first token 1, never 0; relaxed order suffices, since only uniqueness is
  // needed.
  token_ = lastToken.fetch_add(1, std::memory_order_relaxed) + 1;
  return token_;
}

bool FrameLoan::Return(uint64_t token) {
  if (!out_ || token != token_) return false;
  out_ = false;
  returned_.notify_all();
  return true;
}

bool FrameLoan::Reclaim(Clock::time_point now) {
  if (!out_ || now < due_) return false;
  out_ = false;
  return true;
}

bool FrameLoan::ReclaimExpired() { return Reclaim(Clock::now()); }

bool FrameLoan::Settle(std::unique_lock<std::mutex>& lock) {
  // True only if the frame was not back by due_.
  returned_.wait_until(lock, due_, [this] { return !out_; });
  return Reclaim(Clock::now());
}
