#include "camemu/device_clock.h"

#include <atomic>
#include <thread>

namespace camemu::device_clock {

namespace {

std::atomic<bool> driven{false};
std::atomic<Clock::rep> drivenNow{0};  // ticks since the clock's epoch

}  // namespace

Clock::time_point Now() {
  if (driven.load()) return Clock::time_point(Clock::duration(drivenNow.load()));
  return Clock::now();
}

void WaitUntil(Clock::time_point until) {
  if (!driven.load()) {
    std::this_thread::sleep_until(until);
    return;
  }
  // Time only moves forward, whichever of several waiting threads gets here first.
  Clock::rep target = until.time_since_epoch().count();
  Clock::rep now = drivenNow.load();
  while (now < target && !drivenNow.compare_exchange_weak(now, target)) {
  }
}

void SetDriven(bool on) {
  if (on) drivenNow.store(Clock::now().time_since_epoch().count());
  driven.store(on);
}

bool Driven() { return driven.load(); }

void Advance(Clock::duration duration) {
  if (driven.load() && duration.count() > 0) drivenNow.fetch_add(duration.count());
}

}  // namespace camemu::device_clock
