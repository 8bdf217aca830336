// The log pane: oxview's own lines and the SDK's log file, followed as it grows.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace oxview {

class LogPane {
 public:
  // Adds a line of oxview's own; any thread.
  void Add(const std::string& line);
  // Also writes oxview's own lines to standard error (scripted runs).
  void Echo() { echo_ = true; }
  // Follows the SDK's log file from its current end; a file that shrinks was rotated and is
  // read again from its start.
  void Follow(const std::string& path);
  // Reads what the log file gained since the last call; UI thread.
  void Poll();
  void Draw();

 private:
  void Append(const std::string& line);  // with mutex_ held

  static constexpr size_t kMaxLines = 2000;
  std::mutex mutex_;
  std::deque<std::string> lines_;
  bool scrollToEnd_ = false;
  bool echo_ = false;
  std::string path_;
  uint64_t offset_ = 0;
  std::string partial_;  // a line the SDK has not finished writing
};

}  // namespace oxview
