#include "common/repeat_limiter.h"

namespace orvix {

bool RepeatLimiter::Admit(uint64_t key, uint64_t& heldBack, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  heldBack = 0;
  if (active_ && key == key_ && now - lastLogged_ < interval_) {
    ++heldBack_;
    return false;
  }
  if (active_ && key == key_) heldBack = heldBack_;
  active_ = true;
  key_ = key;
  heldBack_ = 0;
  lastLogged_ = now;
  return true;
}

void RepeatLimiter::Reset() {
  std::lock_guard lock(mutex_);
  active_ = false;
  heldBack_ = 0;
}

}  // namespace orvix
