// The SDK's log file as the module follows it: what a failed call logged goes into its exception.
#pragma once

#include <cstdint>
#include <string>

namespace orvixpy {

class LogTail {
 public:
  // Logs into ozlog.log in `folder` from now on (OxSetLogFile) and follows that file.
  static int Follow(const std::string& folder);
  // Where the file ends now.
  static uint64_t Mark();
  // The error lines written after `mark`, without their time and level, one a line.
  static std::string ErrorsSince(uint64_t mark);
};

}  // namespace orvixpy
