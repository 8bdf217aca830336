// Progress of a long operation on stderr: on a terminal one line redrawn in place with a bar,
// the percentage and the rate; otherwise a plain line for each new percentage. A camera still
// works for a while after the last byte (it settles, stamps its header): 100 % says so, and
// Finish tells how long it took.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace oxcam {

class ProgressBar {
 public:
  // `label` starts the line; `totalBytes` (0: unknown) turns percentages into a byte rate.
  ProgressBar(std::string label, size_t totalBytes, std::FILE* out = stderr);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(int percent);  // 0..100; repeated or smaller values change nothing
  // The operation ended well: after 100 % the camera took this long to settle, shown as such.
  void Finish();

 private:
  std::string label_;
  size_t totalBytes_;
  std::FILE* out_;
  bool terminal_;
  int shown_ = -1;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point written_;  // when 100 % was reached
};

}  // namespace oxcam
