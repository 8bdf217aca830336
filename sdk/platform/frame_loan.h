// The one frame a streamer may have lent out in place: who has it, until when, and the wait of
// a stop for it to come back. Guarded by the streamer's lock, which Settle lets go of while it
// waits so that the reader can return the frame. Tokens are unique in the process, so that a
// frame of another camera, or of this camera before a close, never ends the loan of this one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class FrameLoan {
 public:
  using Clock = std::chrono::steady_clock;

  // Lends the frame until `hold` has passed; its token, never 0.
  uint64_t Lend(std::chrono::milliseconds hold);
  bool Out() const { return out_; }
  // True when `token` names the frame out, which is then back.
  bool Return(uint64_t token);
  // Takes back a frame whose time is over. True when it did: the caller gives the buffer back to
  // the device.
  bool ReclaimExpired();
  // Waits, with `lock` (the streamer's) released, until the frame is back or its time is over;
  // true when it had to be taken back.
  bool Settle(std::unique_lock<std::mutex>& lock);
  uint64_t Token() const { return token_; }
  std::chrono::milliseconds Hold() const { return hold_; }

 private:
  bool Reclaim(Clock::time_point now);

  std::condition_variable returned_;
  bool out_ = false;
  uint64_t token_ = 0;
  std::chrono::milliseconds hold_{0};
  Clock::time_point due_;
};
