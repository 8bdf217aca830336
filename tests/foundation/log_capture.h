// Collects what the current logger writes while a test runs.
#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/logger.h"

class LogCapture {
 public:
  // Adds a 256-line ring buffer, which formats only the message text, to the logger that is
  // current at construction. Lines older than the last 256 are dropped.
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)), logger_(orvix::logging::Current()) {
    sink_->set_pattern("%v");
    logger_->sinks().push_back(sink_);
  }
  // Removes its own sink from the logger it joined, even if another logger has since become
  // current.
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }

  // True if any kept line contains text as a substring.
  bool Contains(const std::string& text) const {
    const auto lines = sink_->last_formatted();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  bool Empty() const { return sink_->last_formatted().empty(); }
  // Every line caught, each ending in a line feed.
  std::string Text() const {
    std::string text;
    for (const auto& line : sink_->last_formatted()) text += line;
    return text;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> logger_;
};
