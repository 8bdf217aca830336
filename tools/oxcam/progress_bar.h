// Progress of a long operation on stderr: on a terminal one line redrawn in place with a bar,
// the percentage and the rate; otherwise a plain line for each new percentage.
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

 private:
  std::string label_;
  size_t totalBytes_;
  std::FILE* out_;
  bool terminal_;
  int shown_ = -1;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace oxcam
