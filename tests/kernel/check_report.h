// The PASS/FAIL lines of the programs the kernel test runs in its virtual machine; run.sh counts
// them.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kernel_test {

class CheckReport {
 public:
  // An empty `failure` passes the check.
  void operator()(const std::string& check, const std::string& failure) {
    if (failure.empty()) {
      std::printf("PASS %s\n", check.c_str());
    } else {
      std::printf("FAIL %s: %s\n", check.c_str(), failure.c_str());
      ++failures_;
    }
    std::fflush(stdout);
  }
  int ExitCode() const { return failures_ ? 1 : 0; }

 private:
  int failures_ = 0;
};

// The guest's time limits are set for a virtual machine with hardware virtualization; under
// emulation guest.sh exports a larger factor in KERNEL_TEST_TIME_SCALE.
inline int TimeScale() {
  const char* text = std::getenv("KERNEL_TEST_TIME_SCALE");
  const int scale = text ? std::atoi(text) : 1;
  return scale >= 1 && scale <= 100 ? scale : 1;
}

template <class Rep, class Period>
std::chrono::duration<Rep, Period> Scaled(std::chrono::duration<Rep, Period> limit) {
  return limit * TimeScale();
}

}  // namespace kernel_test
