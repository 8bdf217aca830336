#include "common/sleep.h"

#include <thread>
#include <utility>

namespace orvix {

namespace {
SleepFunction& Replacement() {
  static SleepFunction replacement;
  return replacement;
}
}  // namespace

void Sleep(std::chrono::milliseconds duration) {
  if (const auto& replacement = Replacement()) {
    replacement(duration);
    return;
  }
  std::this_thread::sleep_for(duration);
}

SleepFunction ReplaceSleep(SleepFunction replacement) { return std::exchange(Replacement(), std::move(replacement)); }

}  // namespace orvix
