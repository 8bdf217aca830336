/*
 * Draws upload progress. On a terminal it redraws a single bar in place; otherwise it prints one
 * line per new percentage. Update only moves forward, and after 100% Finish reports how long
 * passed from the last byte to its call.
 */
#include "progress_bar.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>

namespace oxcam {
namespace {

constexpr int kWidth = 30;

std::string Rate(size_t bytes, double seconds) {
  if (seconds <= 0) return "";
  const double rate = static_cast<double>(bytes) / seconds;
  // 2097152 bytes over 2 s gives "1.0 MiB/s". Anything below 1 MiB/s is shown in KiB/s.
  return rate >= 1024 * 1024 ? fmt::format("{:.1f} MiB/s", rate / (1024 * 1024)) : fmt::format("{:.1f} KiB/s", rate / 1024);
}

}  // namespace

ProgressBar::ProgressBar(std::string label, size_t totalBytes, std::FILE* out)
    : label_(std::move(label)), totalBytes_(totalBytes), out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

ProgressBar::~ProgressBar() {
  // A newline is added only while a drawing still stands on the line. After Finish, shown_ is 101,
  // so nothing is added.
  if (terminal_ && shown_ >= 0 && shown_ <= 100) std::fputc('\n', out_);  // leave the last drawing standing
}

void ProgressBar::Update(int percent) {
  percent = std::clamp(percent, 0, 100);
  // Repeated or backward percentages are ignored.
  if (percent <= shown_) return;
  shown_ = percent;
  const char* settling = percent == 100 ? ", written; the camera settles" : "";
  if (percent == 100) written_ = std::chrono::steady_clock::now();
  if (!terminal_) {
    fmt::print(out_, "{}: {}%{}\n", label_, percent, settling);
    std::fflush(out_);
    return;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Integer arithmetic: 50% fills 15 of the 30 cells.
  const int filled = percent * kWidth / 100;
  // Update gets only a percentage, so the bytes sent are estimated from totalBytes_. With a total
  // of 0 no rate is shown.
  const std::string rate = totalBytes_ ? Rate(totalBytes_ * static_cast<size_t>(percent) / 100, seconds) : "";
  // \r returns to the start of the line, and \x1b[K erases what a longer earlier drawing left
  // behind.
  fmt::print(out_, "\r{} [{}{}] {:3}% {}{}\x1b[K", label_, std::string(static_cast<size_t>(filled), '#'),
             std::string(static_cast<size_t>(kWidth - filled), '-'), percent, rate, settling);
  std::fflush(out_);
}

void ProgressBar::Finish() {
  // Finish does nothing unless 100% was drawn. Setting 101 afterwards turns a second Finish and
  // the destructor's newline into no-ops.
  if (shown_ != 100) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - written_).count();
  fmt::print(out_, "{}{}: the camera settled in {:.1f} s after the last byte\n", terminal_ ? "\n" : "", label_, seconds);
  std::fflush(out_);
  shown_ = 101;  // drawn to the end: nothing more to leave standing
}

}  // namespace oxcam
