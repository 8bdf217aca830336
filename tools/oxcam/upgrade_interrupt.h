// Ctrl-C while oxcam writes firmware to a camera. Killing the process in the middle of a write
// would leave the camera with half an image, so the first Ctrl-C only says so and lets the write
// run to its end; a second one stops at once, after saying what state the camera is left in and
// how to recover it. Ends with the process's previous handling restored.
#pragma once

#include <string>

namespace oxcam {

class UpgradeInterrupt {
 public:
  // `recovery`: what the user does to mend a camera whose write was stopped half-way.
  explicit UpgradeInterrupt(const std::string& recovery);
  ~UpgradeInterrupt();
  UpgradeInterrupt(const UpgradeInterrupt&) = delete;
  UpgradeInterrupt& operator=(const UpgradeInterrupt&) = delete;

  // Whether a Ctrl-C came while the write ran.
  bool Requested() const;
};

// The exit status of a program that ends on SIGINT.
inline constexpr int kExitInterrupted = 130;

}  // namespace oxcam
