// Protocol waits add up on a counter instead of passing on the wall clock while it lives, and the
// emulated devices' clock moves with them: the SDK's waits are the only time the devices see pass
// besides the time their own transfers and frame waits take.
#pragma once

#include <chrono>

#include "camemu/device_clock.h"
#include "common/sleep.h"

class VirtualClock {
 public:
  VirtualClock()
      : previous_(orvix::ReplaceSleep([this](std::chrono::milliseconds d) {
          elapsed_ += d;
          camemu::device_clock::Advance(d);
        })) {
    camemu::device_clock::SetDriven(true);
  }
  ~VirtualClock() {
    camemu::device_clock::SetDriven(false);
    orvix::ReplaceSleep(previous_);
  }
  std::chrono::milliseconds Elapsed() const { return elapsed_; }

 private:
  std::chrono::milliseconds elapsed_{0};
  orvix::SleepFunction previous_;
};
