// The PASS/FAIL lines of the programs the kernel test runs in its virtual machine; run.sh counts
// them.
#pragma once

#include <cstdio>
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

}  // namespace kernel_test
