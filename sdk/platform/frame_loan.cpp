#include "platform/frame_loan.h"

uint64_t FrameLoan::Lend(std::chrono::milliseconds hold) {
  std::lock_guard lock(mutex_);
  out_ = true;
  hold_ = hold;
  due_ = Clock::now() + hold;
  return ++token_;
}

bool FrameLoan::Out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

bool FrameLoan::Return(uint64_t token) {
  {
    std::lock_guard lock(mutex_);
    if (!out_ || token != token_) return false;
    out_ = false;
  }
  returned_.notify_all();
  return true;
}

bool FrameLoan::ReclaimLocked(Clock::time_point now) {
  if (!out_ || now < due_) return false;
  out_ = false;
  return true;
}

bool FrameLoan::ReclaimExpired() {
  std::lock_guard lock(mutex_);
  return ReclaimLocked(Clock::now());
}

bool FrameLoan::Settle() {
  std::unique_lock lock(mutex_);
  returned_.wait_until(lock, due_, [this] { return !out_; });
  return ReclaimLocked(Clock::now());
}

uint64_t FrameLoan::Token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

std::chrono::milliseconds FrameLoan::Hold() const {
  std::lock_guard lock(mutex_);
  return hold_;
}
