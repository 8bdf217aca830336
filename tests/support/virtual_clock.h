// Protocol waits add up on a counter instead of passing on the wall clock while it lives.
#pragma once

#include <chrono>

#include "common/sleep.h"

class VirtualClock {
 public:
  VirtualClock() : previous_(orvix::ReplaceSleep([this](std::chrono::milliseconds d) { elapsed_ += d; })) {}
  ~VirtualClock() { orvix::ReplaceSleep(previous_); }
  std::chrono::milliseconds Elapsed() const { return elapsed_; }

 private:
  std::chrono::milliseconds elapsed_{0};
  orvix::SleepFunction previous_;
};
